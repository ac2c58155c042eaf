/*
 * Keeps the program's launch-at-login entry as one string value under the current user's Run key
 * in the registry, with the same AutostartNative calls as the desktop-entry version. Each call
 * opens the key through openRunKey, which creates the key when it is absent. It then does one
 * registry operation and closes the key before returning. On failure a call returns false and,
 * when the caller passed an error pointer, stores a text built by describe from the Win32 code. A
 * missing value counts as no entry rather than as an error, both when reading and when deleting.
 */
#include "Autostart_native.h"

#include <windows.h>

namespace {

const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kValueName[] = L"kestrovatv";

// Appends the system's text for a Win32 error code in parentheses, or the bare number when the
// system has none. FormatMessageW allocates the buffer itself, which is why it is released with
// LocalFree.
std::wstring describe(const wchar_t *what, LONG code)
{
    std::wstring text = what;
    wchar_t *buffer = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<LPWSTR>(&buffer), 0,
                                  nullptr);
    if (length && buffer) {
        std::wstring message(buffer, length);
        // System messages end in a line break and sometimes a space; these are trimmed so the text
        // closes neatly inside the parentheses.
        while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' '))
            message.pop_back();
        text += L" (" + message + L")";
    } else {
        text += L" (error " + std::to_wstring(code) + L")";
    }
    if (buffer)
        LocalFree(buffer);
    return text;
}

void fail(std::wstring *error, const wchar_t *what, LONG code)
{
    if (error)
        *error = describe(what, code);
}

// The Run key, opened and created when missing.
bool openRunKey(HKEY &key, REGSAM access, std::wstring *error)
{
    // RegCreateKeyExW also opens a key that already exists, so a profile without a Run key still
    // gets one; each caller asks only for the access it needs.
    LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                              &key, nullptr);
    if (rc != ERROR_SUCCESS) {
        fail(error, L"Could not open the Run key", rc);
        return false;
    }
    return true;
}

} // namespace

bool AutostartNative::read(std::wstring &command, std::wstring *error)
{
    command.clear();
    HKEY key = nullptr;
    if (!openRunKey(key, KEY_QUERY_VALUE, error))
        return false;
    DWORD type = 0;
    DWORD size = 0;
    // This first query passes no buffer, so it only fetches the type and the size in bytes.
    LONG rc = RegQueryValueExW(key, kValueName, nullptr, &type, nullptr, &size);
    if (rc == ERROR_FILE_NOT_FOUND) {
        RegCloseKey(key);
        return true;
    }
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
        RegCloseKey(key);
        if (rc == ERROR_SUCCESS)
            return true; // not text: reads as empty
        fail(error, L"Could not read the value kestrovatv", rc);
        return false;
    }
    // One character more than the reported size leaves room for a terminator even when the stored
    // string has none; a size of 10 bytes gives 6 characters, offered as 12 bytes.
    std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
    DWORD bytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    rc = RegQueryValueExW(key, kValueName, nullptr, &type, reinterpret_cast<LPBYTE>(&data[0]), &bytes);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) {
        fail(error, L"Could not read the value kestrovatv", rc);
        return false;
    }
    // Cut to the bytes the second query actually returned, then stripped of stored terminators, so
    // the command holds only the text.
    data.resize(bytes / sizeof(wchar_t));
    while (!data.empty() && data.back() == L'\0')
        data.pop_back();
    command = data;
    return true;
}

bool AutostartNative::write(const std::wstring &executablePath, std::wstring *error)
{
    HKEY key = nullptr;
    if (!openRunKey(key, KEY_SET_VALUE, error))
        return false;
    // Stored in quotes so that a path with spaces is read as one program. The size below adds one
    // character for the terminating null that a REG_SZ value carries.
    const std::wstring data = L"\"" + executablePath + L"\"";
    LONG rc = RegSetValueExW(key, kValueName, 0, REG_SZ, reinterpret_cast<const BYTE *>(data.c_str()),
                             static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) {
        fail(error, L"Could not write the value kestrovatv", rc);
        return false;
    }
    return true;
}

bool AutostartNative::remove(std::wstring *error)
{
    HKEY key = nullptr;
    if (!openRunKey(key, KEY_SET_VALUE, error))
        return false;
    LONG rc = RegDeleteValueW(key, kValueName);
    RegCloseKey(key);
    // Deleting a value that is not there counts as success, so removing twice is no error.
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) {
        fail(error, L"Could not delete the value kestrovatv", rc);
        return false;
    }
    return true;
}

std::wstring AutostartNative::location()
{
    // This is not a file path: it joins the key and the value name into one text, ending in
    // Run\kestrovatv.
    return std::wstring(L"HKEY_CURRENT_USER\\") + kRunKey + L"\\" + kValueName;
}
