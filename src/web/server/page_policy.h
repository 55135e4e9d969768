// The Content-Security-Policy an answer carries: nothing of a page may come
// from elsewhere or be framed, and the only scripts that run are a page's
// own inline ones, named by their SHA-256, so that a script slipped into a
// page by anyone else does not run.
#pragma once

#include <string>
#include <string_view>

namespace web {

// The policy for `html`: its inline <script> elements may run, no other
// script (none at all when `html` has none, or is not a page).
std::string content_security_policy(std::string_view html = {});

// The CSP source of one inline script, 'sha256-<base64 of its digest>'.
std::string script_hash_source(std::string_view script);

}  // namespace web
