/*
 * Writes the Content-Security-Policy for a page by scanning its HTML for inline scripts and naming
 * each by the hash of its text. The policy therefore has to be made from the very HTML that is
 * sent.
 */
#include "web/server/page_policy.h"

#include <nettle/base64.h>
#include <nettle/sha2.h>

#include <cstdint>

namespace web {

std::string script_hash_source(std::string_view script) {
  sha256_ctx ctx;
  sha256_init(&ctx);
  sha256_update(&ctx, script.size(), reinterpret_cast<const uint8_t*>(script.data()));
  uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&ctx, sizeof(digest), digest);
  // 32 digest bytes make 44 characters; the raw encoder adds no terminating zero, so the string
  // below is given its length.
  char text[BASE64_ENCODE_RAW_LENGTH(SHA256_DIGEST_SIZE)];
  base64_encode_raw(text, sizeof(digest), digest);
  return "'sha256-" + std::string(text, sizeof(text)) + "'";
}

std::string content_security_policy(std::string_view html) {
  std::string scripts;
  // Each <script>...</script> without a src: the bytes between the tags are
  // what the browser hashes.
  for (size_t at = html.find("<script"); at != std::string_view::npos; at = html.find("<script", at)) {
    const size_t open_end = html.find('>', at);
    if (open_end == std::string_view::npos) break;
    const size_t close = html.find("</script", open_end);
    if (close == std::string_view::npos) break;
    const std::string_view tag = html.substr(at, open_end - at);
    if (tag.find(" src=") == std::string_view::npos) {
      if (!scripts.empty()) scripts += ' ';
      scripts += script_hash_source(html.substr(open_end + 1, close - open_end - 1));
    }
    // Going on from the closing tag keeps a "<script" inside the script's own text from being
    // taken for another element.
    at = close;
  }
  // frame-ancestors, base-uri and form-action do not fall back to default-src, so each is named.
  return "default-src 'none'; script-src " + (scripts.empty() ? std::string("'none'") : scripts) +
         "; style-src 'unsafe-inline'; connect-src 'self'; img-src data:; frame-ancestors 'none'; base-uri 'none'; "
         "form-action 'none'";
}

}  // namespace web
