#pragma once
// The end of an object that scripts may hold: the destructors of the classes bound for scripts
// report it, so that the binding run time turns the script values of the object dead instead of
// leaving them pointing at freed memory. Any thread; the hook must not call back into the
// destroyed object.

/// Called with the address of a bound object that is being destroyed.
typedef void (*zLUA_OBJECTDESTROYEDHOOK)(void* object);
/// Sets the hook (null: none); the binding run time sets it when it opens.
void zSetObjectDestroyedHook(zLUA_OBJECTDESTROYEDHOOK hook);
/// Destructors of bound classes call this; it forwards to the hook when one is set.
void zNotifyObjectDestroyed(void* object);
