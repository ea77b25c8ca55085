// The faces the reports draw with, without TrueType hinting.
//
// Reports draw without hinting (their fonts prefer none), yet a PDF embeds a
// subset of each face it uses, and Qt loads every glyph of that subset
// through FreeType's hinting interpreter: with the receipts' DejaVu faces that
// was a quarter of the time of a DANFE. The same faces without their hinting
// programs have the same outlines and advances; they are registered with the
// application under a family of their own, once per face.
#pragma once

#include <QByteArray>
#include <QString>

// `ttf` without hinting: no fpgm, prep, cvt, hdmx, LTSH or VDMX table, no
// glyph instructions, and its family named `familia`; the Unicode character
// map Qt draws through becomes a table of each character's glyph (format
// 10, the same glyphs), which a PDF reads for every character of the Basic
// Plane of each face it embeds. Empty when `ttf` is not a TrueType face
// read whole.
QByteArray FaceSemHinting(const QByteArray& ttf, const QString& familia);

// The family to draw the template's `familia` with: its TrueType faces
// without hinting, registered the first time; `familia` itself when no
// TrueType file stands behind it.
QString FamiliaDoRelatorio(const QString& familia);
