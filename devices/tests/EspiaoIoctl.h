// What the serial port last asked of the kernel's terminal settings: the
// pseudo-terminals of the tests keep baud, stop bits and flow control, but
// always report 8 data bits and no parity, whatever they were given. Kept by
// an ioctl() of the test program that passes every call on.
#pragma once

// The c_cflag of the last terminal-settings request (TCSETS2); 0 before any.
unsigned CflagPedido();
