#pragma once

namespace kavlo {

// SIGTERM, SIGINT and SIGHUP (a logout, Ctrl+C, a service manager) no longer end the program on
// the spot, where a unit could be left halfway through a batch: each becomes a byte on a pipe,
// and the event loop ends the program in its own time. Gives the pipe's read end, or -1 when the
// signals could not be caught (they then end the program as before).
int catchTerminationSignals();

} // namespace kavlo
