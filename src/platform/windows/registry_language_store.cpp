/*
 * Keeps the language choice as a DWORD value under a key below HKEY_CURRENT_USER. read and write
 * each open the key, making it when missing, and the Key handle closes it when they return, so no
 * open key is kept between calls.
 */
#include "platform/windows/registry_language_store.h"
#include "platform/windows/wide_text.h"

#include <windows.h>

#include <memory>
#include <type_traits>

namespace kavlo {
namespace {

// Lets unique_ptr close the registry key with RegCloseKey.
struct KeyCloser {
    void operator()(HKEY key) const { ::RegCloseKey(key); }
};
using Key = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

// Opened with full access and made when missing, at start as on a change of language.
Key openKey(const std::wstring& path)
{
    HKEY key = nullptr;
    // nullptr on any failure, which read turns into no choice and write into false.
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                          nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return nullptr;
    return Key(key);
}

} // namespace

RegistryLanguageStore::RegistryLanguageStore(std::wstring keyPath) : m_keyPath(std::move(keyPath)) {}

std::optional<std::string> RegistryLanguageStore::read()
{
    const Key key = openKey(m_keyPath);
    if (!key)
        return std::nullopt;
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    // Only a REG_DWORD of exactly four bytes counts; a missing value, another type, or a larger
    // value that does not fit the buffer gives nullopt.
    if (::RegQueryValueExW(key.get(), widenAscii(kLanguageValueName).c_str(), nullptr, &type,
                           reinterpret_cast<BYTE*>(&value), &size)
            != ERROR_SUCCESS
        || type != REG_DWORD || size != sizeof value)
        return std::nullopt;
    // The number as decimal text, 3 as "3"; its range is not checked here.
    return std::to_string(value);
}

bool RegistryLanguageStore::write(int languageIndex)
{
    const Key key = openKey(m_keyPath);
    if (!key)
        return false;
    // The conversion to the unsigned DWORD wraps a negative index: -1 is stored as 4294967295.
    const DWORD value = static_cast<DWORD>(languageIndex);
    return ::RegSetValueExW(key.get(), widenAscii(kLanguageValueName).c_str(), 0, REG_DWORD,
                            reinterpret_cast<const BYTE*>(&value), sizeof value)
           == ERROR_SUCCESS;
}

} // namespace kavlo
