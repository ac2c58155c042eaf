/*
 * Tells users apart by SID string: this process's, from its token, and that of the process serving
 * a named pipe, from the pipe's handle. claimName() creates the pipe's first instance, open only
 * to the current user and refusing remote clients, and returns its handle. The listener's own
 * instances must be made while that handle is open, and releaseName() closes it afterwards.
 */
#include "HandoffSocket_native.h"

#ifndef _WIN32_WINNT
// Set only when the build has not chosen a version, so that windows.h declares the call.
#define _WIN32_WINNT 0x0601 // GetNamedPipeServerProcessId
#endif
#include <windows.h>
#include <sddl.h>
#include <vector>

namespace {

// Builds "what (error N)"; a null why records nothing.
void fail(std::wstring *why, const std::wstring &what, DWORD code)
{
    if (why)
        *why = what + L" (error " + std::to_wstring(code) + L")";
}

// The SID string of the user a token stands for.
std::wstring userOfToken(HANDLE token, std::wstring *why)
{
    DWORD size = 0;
    // This call only asks for the size and is expected to fail, so its result goes unchecked; a
    // zero size means a real failure.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size == 0) {
        fail(why, L"the user of the process cannot be read", GetLastError());
        return std::wstring();
    }
    std::vector<BYTE> buffer(size);
    if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        fail(why, L"the user of the process cannot be read", GetLastError());
        return std::wstring();
    }
    // The SID inside TOKEN_USER points into this same buffer, so the buffer must outlive the
    // conversion.
    const auto *user = reinterpret_cast<const TOKEN_USER *>(buffer.data());
    wchar_t *text = nullptr;
    if (!ConvertSidToStringSidW(user->User.Sid, &text)) {
        fail(why, L"the user of the process cannot be named", GetLastError());
        return std::wstring();
    }
    std::wstring sid = text;
    // The converted text is allocated for the caller and freed once copied.
    LocalFree(text);
    return sid;
}

// The SID string of the user that runs that process.
std::wstring userOfProcess(HANDLE process, std::wstring *why)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token)) {
        fail(why, L"the process's token cannot be opened", GetLastError());
        return std::wstring();
    }
    std::wstring sid = userOfToken(token, why);
    // Closed whether or not the user could be read.
    CloseHandle(token);
    return sid;
}

std::wstring pipePath(const std::wstring &endpoint)
{
    const std::wstring prefix = L"\\\\.\\pipe\\";
    // "app" becomes "\\.\pipe\app"; a name already carrying the prefix is kept unchanged.
    return endpoint.compare(0, prefix.size(), prefix) == 0 ? endpoint : prefix + endpoint;
}

} // namespace

namespace HandoffSocketNative {

std::wstring currentUser(std::wstring *why) { return userOfProcess(GetCurrentProcess(), why); }

std::wstring peerUser(std::intptr_t descriptor, std::wstring *why)
{
    // A connected QLocalSocket's descriptor is its pipe handle.
    HANDLE pipe = reinterpret_cast<HANDLE>(descriptor);
    if (!pipe || pipe == INVALID_HANDLE_VALUE) {
        if (why)
            *why = L"not connected";
        return std::wstring();
    }
    ULONG pid = 0;
    // The client end asks which process created the server end.
    if (!GetNamedPipeServerProcessId(pipe, &pid)) {
        fail(why, L"the pipe's server process cannot be told", GetLastError());
        return std::wstring();
    }
    // Limited query access is enough to open the process's token.
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) {
        fail(why, L"the pipe's server process " + std::to_wstring(pid) + L" cannot be opened", GetLastError());
        return std::wstring();
    }
    std::wstring sid = userOfProcess(process, why);
    CloseHandle(process);
    return sid;
}

bool claimName(const std::wstring &endpoint, std::intptr_t *held, std::wstring *why)
{
    *held = 0;
    const std::wstring sid = currentUser(why);
    // currentUser() has already put the reason in why.
    if (sid.empty())
        return false;
    // This user only, for the moment this instance exists; the instances the
    // listener then adds share the pipe's security.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // A protected DACL with a single entry granting full access to this SID, so inherited entries
    // do not apply.
    const std::wstring sddl = L"D:P(A;;GA;;;" + sid + L")";
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
        fail(why, L"the pipe's security cannot be made", GetLastError());
        return false;
    }
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof attributes;
    attributes.lpSecurityDescriptor = descriptor;
    attributes.bInheritHandle = FALSE;
    // The same access, type and instance count as the listener's own
    // instances, which must match the first one's.
    HANDLE pipe = CreateNamedPipeW(pipePath(endpoint).c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                   PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                   PIPE_UNLIMITED_INSTANCES, 0, 0, 3000, &attributes);
    // Read at once, before LocalFree() can overwrite the error code.
    const DWORD code = GetLastError();
    LocalFree(descriptor);
    if (pipe == INVALID_HANDLE_VALUE) {
        // With FILE_FLAG_FIRST_PIPE_INSTANCE, access denied means an instance of this name already
        // exists.
        if (code == ERROR_ACCESS_DENIED)
            fail(why, L"another process has made the pipe " + pipePath(endpoint) + L" first", code);
        else
            fail(why, L"the pipe " + pipePath(endpoint) + L" cannot be made", code);
        return false;
    }
    *held = reinterpret_cast<std::intptr_t>(pipe);
    return true;
}

void releaseName(std::intptr_t held)
{
    // Zero means nothing was claimed, because claimName() sets it first.
    if (held)
        CloseHandle(reinterpret_cast<HANDLE>(held));
}

} // namespace HandoffSocketNative
