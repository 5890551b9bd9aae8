#pragma once

#include <QByteArray>
#include <QString>

namespace kavlo {

// A TrueType font file whose face is named family (regular style) for every font system that
// reads it; the glyphs, the metrics and the other names (copyright, licence) stay as they were.
// Empty when font is not a TrueType file with a naming table.
QByteArray withFamilyName(const QByteArray& font, const QString& family);

} // namespace kavlo
