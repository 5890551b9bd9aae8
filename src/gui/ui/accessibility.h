#pragma once

class QWidget;

namespace kavlo {

// Names every control of the window for screen readers in the given language: the caption that
// leads to it, or its own caption without its access key. The read-outs (serial number, link
// states, filter timer, version, slider values) are named too and give their text as value.
// Run after each change of language and after a caption is rewritten.
void nameControls(QWidget* window, int languageIndex);

} // namespace kavlo
