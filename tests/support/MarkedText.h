#pragma once
// A rich-text document's text with '*' around its bold stretches, to compare
// text and formatting at a glance.
#include "platform/RichText.h"
#include <string>

namespace zvtest {

inline std::string Marked(const zv::RichTextDoc& d) {
    std::string out;
    for (const zv::RichRun& r : d.Runs()) {
        const std::string t = zv::CharsToUtf8(r.Text);
        out += r.Format.Bold ? "*" + t + "*" : t;
    }
    return out;
}

} // namespace zvtest
