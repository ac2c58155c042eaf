#pragma once

// Removes the sign-in tokens that a real program moved into the session's
// keychain, so the next test starts signed out.
void clearStoredTokens();
