// Handing work to the user-interface thread, as the platform's thread
// Synchronize does. The application installs a dispatcher (the Qt event
// loop); without one, queued work runs when the main thread calls
// CheckSynchronize.
#pragma once

#include <functional>

// Runs `work` on the main thread and waits until it has run; an exception
// it raises is raised again in the calling thread. On the main thread itself
// it runs at once.
void Synchronize(const std::function<void()>& work);
// Runs the work queued by other threads; returns whether any ran. Waits up
// to `timeoutMs` for work to arrive when none is queued. Called on another
// thread than the main one it does nothing and returns false.
bool CheckSynchronize(int timeoutMs = 0);
// The dispatcher that carries work to the main thread and blocks until it
// has run; an empty function goes back to the CheckSynchronize queue.
void SetSynchronizeDispatcher(std::function<void(const std::function<void()>&)> dispatcher);
bool IsMainThread();
