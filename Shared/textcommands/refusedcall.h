#pragma once
// The one log line of a named-interface call that was refused.

/// Logs a refused call: "<interface>/<method>: refused (<reason>)".
void zLogRefusedCall(const char* iface, const char* method, const char* reason);
