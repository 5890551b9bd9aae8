#pragma once

#include <QFrame>

#include <QClipboard>

#include <array>
#include <cstdint>
#include <optional>

class QLineEdit;

namespace kavlo {

// An IPv4 address in four octet fields, first octet leftmost. The fields hold their value on
// every edit, so a reader always sees what the user has typed so far; an empty field reads 0.
class Ipv4AddressEdit : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)

public:
    explicit Ipv4AddressEdit(QWidget* parent = nullptr);

    // Dotted decimal: four numbers of one to three digits joined by points. Text of any other
    // shape changes nothing; a number above 255 is taken as 255.
    void setText(const QString& dotted);
    // An address as pasted: dotted decimal with every number up to 255, blanks around it allowed;
    // empty for anything else.
    static std::optional<std::array<std::uint8_t, 4>> parsePasted(const QString& text);
    QString text() const;

    // i = 0..3; an index outside that range reads 0 and writes nothing.
    std::uint8_t octet(int i) const;
    void setOctet(int i, std::uint8_t value);

    std::array<std::uint8_t, 4> octets() const;
    void setOctets(const std::array<std::uint8_t, 4>& octets);

    // The field that takes the key presses of octet i; for tests and focus handling.
    QLineEdit* field(int i) const;

signals:
    // A key was released in one of the fields.
    void keyReleased();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void onFieldEdited(int i);
    void paste(QClipboard::Mode mode);
    bool showContextMenu(QLineEdit* field, const QPoint& where);
    void updateColours();

    std::array<QLineEdit*, 4> m_fields{};
    // The field the keyboard moved on to by itself after a full number, while the dot that people
    // type after that number has not come yet; -1 otherwise.
    int m_movedOnTo = -1;
};

} // namespace kavlo
