#pragma once

#include "zelvik/terminal/ParserExecutor.h"
#include "zelvik/terminal/Pen.h"

namespace zelvik::term {

// Select Graphic Rendition (ECMA-48 8.3.117, xterm ctlseqs "CSI Pm m"): applies the
// parameters to a pen. Accepts both the semicolon and the colon (ITU T.416) forms of the
// extended colours 38, 48 and 58, and the underline styles 4:0 to 4:5.
class Sgr final {
public:
    static void apply(const CsiParams &params, Pen &pen);

private:
    // Reads an extended colour starting at params[i] (the 38/48/58 itself); returns the index
    // of the last parameter used. `colour` stays unchanged for a malformed one.
    static int extendedColour(const CsiParams &params, int i, uint32_t &colour);
};

} // namespace zelvik::term
