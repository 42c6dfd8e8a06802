// The 256-slot command table: every subsystem's handler in its command's slot,
// NoOpCommand in the others.
#pragma once

void BuildCommandTable();
