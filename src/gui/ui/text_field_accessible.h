#pragma once

#include <QAccessible>
#include <QString>

namespace kavlo {

// The interfaces screen readers get for the window's text fields: each line edit, and an address
// field read as one text of its four numbers ("192.168.4.1") whose caret and selection are those of
// the number being edited. Install once, before the fields exist: an interface, once made, is kept.
void installTextFieldInterfaces();

// The piece of a text at, before or after an offset, by a kind of boundary: a character, a word
// with the gap after it, a sentence, a line, or the whole text. Every question ends, whatever
// the offset: -1 stands for the end of the text, and an offset outside the text gives an empty
// piece at -1. Past the last piece, "at" gives the last one (the word before the end).
QString textPieceAt(const QString& text, int offset, QAccessible::TextBoundaryType kind, int* start, int* end);
QString textPieceBefore(const QString& text, int offset, QAccessible::TextBoundaryType kind, int* start, int* end);
QString textPieceAfter(const QString& text, int offset, QAccessible::TextBoundaryType kind, int* start, int* end);

} // namespace kavlo
