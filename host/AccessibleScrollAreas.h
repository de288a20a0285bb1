#pragma once

namespace host {

// Gives scroll areas a screen-reader view whose children are counted and indexed from one list.
// The toolkit's own indexes its list of children unchecked; a reader that asks for a child by an
// index it read before a scroll bar hid got a pointer from past the list's end, and the program
// crashed. Call it once, after the application is made.
void boundScrollAreaChildren();

} // namespace host
