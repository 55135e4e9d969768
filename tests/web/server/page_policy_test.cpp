/*
 * Checks the Content-Security-Policy built from a page's own HTML: each inline script is allowed
 * by its hash, and a page without one gets 'none'. script_sources cuts out the script-src part so
 * that hashes can be compared exactly and in page order.
 */
#include "web/server/page_policy.h"

#include <gtest/gtest.h>

#include "web/server/page.h"

namespace web {
namespace {

// The sources of script-src in a policy.
std::string script_sources(const std::string& policy) {
  const size_t at = policy.find("script-src ");
  // 11 is the length of "script-src " with its space; the sources run from there to the next
  // semicolon.
  return policy.substr(at + 11, policy.find(';', at) - at - 11);
}

TEST(PagePolicyTest, OnlyThePagesOwnScriptsMayRun) {
  // The digests as a browser computes them (base64 of SHA-256).
  EXPECT_EQ(script_hash_source("alert(1)"), "'sha256-bhHHL3z2vDgxUt0W3dWQOrprscmda2Y5pLsLg4GF+pI='");
  EXPECT_EQ(script_sources(content_security_policy("<p>x</p><script>\n  let x = 1;\n</script><p>y</p>")),
            "'sha256-A2jmBYlPp/F4lo/1Kz8Dq7g9bhRinYgnzxYyprQnoCQ='");
  // The script with a src attribute adds no hash.
  EXPECT_EQ(script_sources(content_security_policy("<script>alert(1)</script><script src=\"x.js\"></script>"
                                                   "<script>\n  let x = 1;\n</script>")),
            "'sha256-bhHHL3z2vDgxUt0W3dWQOrprscmda2Y5pLsLg4GF+pI=' "
            "'sha256-A2jmBYlPp/F4lo/1Kz8Dq7g9bhRinYgnzxYyprQnoCQ='");
  for (const char* none : {"", "text", "<p>no script</p>", "<script>cut short"}) {
    EXPECT_EQ(script_sources(content_security_policy(none)), "'none'") << none;
  }
}

TEST(PagePolicyTest, ThePolicyAllowsNothingElse) {
  const std::string policy = content_security_policy(game_page());
  // Styles alone may be inline.
  EXPECT_EQ(policy.find("unsafe"), policy.find("style-src 'unsafe-inline'") + 11);
  EXPECT_EQ(policy.find("unsafe"), policy.rfind("unsafe"));
  EXPECT_EQ(script_sources(policy).rfind("'sha256-", 0), 0u);
  for (const char* part : {"default-src 'none'", "frame-ancestors 'none'", "base-uri 'none'", "form-action 'none'",
                           "connect-src 'self'"}) {
    EXPECT_NE(policy.find(part), std::string::npos) << part;
  }
}

}  // namespace
}  // namespace web
