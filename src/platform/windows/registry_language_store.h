#pragma once

#include "core/i18n/language_store.h"

#include <string>

namespace kavlo {

// The language choice in HKEY_CURRENT_USER\SOFTWARE\KAVLO RX 4\User Program as a REG_DWORD.
// A value of another type or size is no choice at all; a number out of range is rejected later,
// by the same rule as everywhere.
class RegistryLanguageStore final : public LanguageStore {
public:
    RegistryLanguageStore() = default;
    // A key below HKEY_CURRENT_USER other than the program's own.
    explicit RegistryLanguageStore(std::wstring keyPath);

    std::optional<std::string> read() override;
    bool write(int languageIndex) override;

private:
    std::wstring m_keyPath = L"SOFTWARE\\KAVLO RX 4\\User Program";
};

} // namespace kavlo
