#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kavlo {

// One caption of a view that takes an Alt-letter access key.
struct MnemonicCaption {
    std::string text; // UTF-8, as shown
    std::string hint; // where a letter comes from when the text has none to give (the English caption)
};

// Access keys for the captions of one view, in order, none alike and none in `taken` (folded
// characters, UTF-32), which receives the ones picked. First letters of words go first, then any
// letter; only letters a keyboard of the caption's script types with one key count: Latin
// without marks and Cyrillic. A caption left without one (Chinese, for one) gets a Latin letter
// appended as "(&X)", from the hint where it can, else any free letter or digit. Each result
// carries its key as '&' before the letter; a '&' of the text itself is doubled so that it shows
// as it is.
std::vector<std::string> markMnemonics(const std::vector<MnemonicCaption>& captions, std::u32string& taken);

// The caption as it reads without its access key: no marking '&', no appended "(&X)".
std::string withoutMnemonic(std::string_view marked);

} // namespace kavlo
