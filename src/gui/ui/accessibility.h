#pragma once

class QWidget;

namespace kavlo {

// Names every control of the window for screen readers in the given language: the caption that
// leads to it, or its own caption without its access key. The read-outs (serial number, link
// states, filter timer, version, slider values) are named too and give their text as value.
// Run after each change of language and after a caption is rewritten.
void nameControls(QWidget* window, int languageIndex);

// The interfaces screen readers get for the window's panels, address fields, lists, sliders and
// time fields. Install before the window's controls exist: an interface, once made, is kept.
void installScreenReaderInterfaces();

// A read-out whose text is said otherwise than it is shown (short forms spelled out) carries the
// spoken text in this property.
inline constexpr char kSpokenValue[] = "spokenValue";

// Tells screen readers that a notice (the status line) says something new, which they then speak
// whatever control has the keyboard.
void announce(QWidget* notice);

} // namespace kavlo
