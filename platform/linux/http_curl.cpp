#include "platform/linux/http_curl.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <mutex>
#include <utility>

#include "platform/log.h"

namespace kestrova {

struct CurlHttpClient::Trust {
  std::vector<X509*> certs;
  ~Trust() {
    for (X509* c : certs) X509_free(c);
  }
};

struct CurlHttpClient::Transfer {
  uint64_t seq = 0;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string body;
  bool tooLarge = false;
  bool hasDeadline = false;
  double deadline = 0;
  // GET and HEAD: requests let onto the wire so far, how many may be, and whether libcurl wanted
  // to send the request again (its resend was stopped, ours goes out on a fresh connection).
  int sent = 0;
  int mayBeSent = 1;
  bool resendWanted = false;
  HttpDone done;
  char errbuf[CURL_ERROR_SIZE] = {};

  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
  }
};

namespace {

CURLM* Multi(void* p) { return static_cast<CURLM*>(p); }

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool CurlUsesOpenSsl() {
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  return info && info->ssl_version && std::strncmp(info->ssl_version, "OpenSSL", 7) == 0;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<CurlHttpClient::Transfer*>(user);
  size_t n = size * count;
  if (t->body.size() + n > CurlHttpClient::kMaxResponseBytes) {
    t->tooLarge = true;
    return 0;  // aborts the transfer
  }
  t->body.append(data, n);
  return n;
}

// Runs before every request libcurl puts on a connection, its own resends included. libcurl
// resends a GET when a reused connection closes before any reply byte, and that resend may take
// another pooled connection just as dead, and so on through the pool. So only the first request
// goes through here; a resend is stopped and made again by Poll() on a fresh connection, where
// libcurl never resends.
int OnPrerequest(void* user, char*, char*, int, int) {
  auto* t = static_cast<CurlHttpClient::Transfer*>(user);
  if (t->sent < t->mayBeSent) {
    ++t->sent;
    return CURL_PREREQFUNC_OK;
  }
  t->resendWanted = true;
  return CURL_PREREQFUNC_ABORT;
}

CURLcode OnSslContext(CURL*, void* sslctx, void* user) {
  auto* trust = static_cast<CurlHttpClient::Trust*>(user);
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslctx));
  for (X509* cert : trust->certs) X509_STORE_add_cert(store, cert);  // a duplicate is harmless
  ERR_clear_error();
  return CURLE_OK;
}

bool IsTokenChar(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

// A header that could split the request (CR, LF) or that curl would misread is refused whole.
bool ValidHeader(const std::string& name, const std::string& value) {
  if (name.empty()) return false;
  for (unsigned char c : name)
    if (c == 0 || !IsTokenChar(c)) return false;
  for (unsigned char c : value)
    if (c == '\r' || c == '\n' || c == 0) return false;
  return true;
}

bool SameName(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string TransportError(CURLcode code, const char* detail) {
  switch (code) {
    case CURLE_COULDNT_CONNECT:
      return "Cannot connect to destination host";
    case CURLE_COULDNT_RESOLVE_HOST:
      return "Cannot resolve destination host";
    case CURLE_COULDNT_RESOLVE_PROXY:
      return "Cannot resolve proxy";
    case CURLE_OPERATION_TIMEDOUT:
      return "Request timeout";
    case CURLE_GOT_NOTHING:
      return "Empty reply from server";
    default:
      break;
  }
  std::string text = curl_easy_strerror(code);
  if (detail && *detail && text != detail) {
    std::string d = detail;
    while (!d.empty() && (d.back() == '\n' || d.back() == '\r')) d.pop_back();
    text += ": " + d;
  }
  return text;
}

}  // namespace

CurlHttpClient::CurlHttpClient(const ClockSource& clock, std::string caFile)
    : clock_(clock), alive_(std::make_shared<bool>(true)) {
  GlobalInit();
  multi_ = curl_multi_init();
  if (!caFile.empty()) {
    trust_ = std::make_shared<Trust>();
    if (BIO* bio = BIO_new_file(caFile.c_str(), "r")) {
      while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) trust_->certs.push_back(cert);
      BIO_free(bio);
      if (trust_->certs.empty()) caError_ = "no certificate in CA file " + caFile;
    } else {
      caError_ = "cannot read CA file " + caFile;
    }
    ERR_clear_error();
    if (!caError_.empty()) {
      LogWarning("HTTP: " + caError_);
      trust_.reset();
    } else if (!CurlUsesOpenSsl()) {
      // Other TLS back ends cannot add anchors; the file then replaces the system's.
      caFile_ = caFile;
      trust_.reset();
    }
  }
}

CurlHttpClient::~CurlHttpClient() {
  *alive_ = false;
  for (auto& [seq, t] : transfers_) curl_multi_remove_handle(Multi(multi_), t->easy);
  transfers_.clear();
  ready_.clear();
  curl_multi_cleanup(Multi(multi_));
}

void CurlHttpClient::Send(HttpRequest request, HttpDone done) {
  const uint64_t seq = nextSeq_++;
  auto fail = [&](std::string error) {
    HttpResponse r;
    r.error = std::move(error);
    ready_.push_back(Finished{seq, std::move(done), std::move(r)});
  };
  const std::string& method = request.method;
  if (method != "GET" && method != "HEAD" && method != "POST") return fail("Unsupported method " + method);
  for (const auto& [name, value] : request.headers)
    if (!ValidHeader(name, value)) return fail("Invalid request header");
  if (!multi_) return fail("Cannot start the request");

  auto t = std::make_unique<Transfer>();
  t->seq = seq;
  t->easy = curl_easy_init();
  if (!t->easy) return fail("Cannot start the request");
  CURL* e = t->easy;

  curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  // gzip only: it is cheap to decode and the backend compresses it at a fast level.
  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "gzip");
  curl_easy_setopt(e, CURLOPT_USERAGENT, "Kestrova");
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errbuf);
  curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
  if (trust_) {
    curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &OnSslContext);
    curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, trust_.get());
    // The shared CA cache would keep our additions past this handle; build the store per
    // connection instead.
    curl_easy_setopt(e, CURLOPT_CA_CACHE_TIMEOUT, 0L);
  } else if (!caFile_.empty()) {
    curl_easy_setopt(e, CURLOPT_CAINFO, caFile_.c_str());
  }

  bool hasExpect = false;
  for (const auto& [name, value] : request.headers) {
    hasExpect = hasExpect || SameName(name, "Expect");
    // "Name;" is curl's way to send a header with an empty value.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    t->headers = curl_slist_append(t->headers, line.c_str());
  }
  if (method == "GET" || method == "HEAD") {
    curl_easy_setopt(e, method == "GET" ? CURLOPT_HTTPGET : CURLOPT_NOBODY, 1L);
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &OnPrerequest);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, t.get());
  } else {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    // libcurl silently sends a request again when a reused connection closes before any byte of
    // reply. A POST may already have been committed by then, so it always goes out on a fresh
    // connection, where a dropped reply is reported and never retried. The connection stays in
    // the pool for later GETs.
    curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, request.body.data());
    // No "100-continue" round trip: the body goes with the request.
    if (!hasExpect) t->headers = curl_slist_append(t->headers, "Expect:");
  }
  if (t->headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);

  if (request.timeoutSeconds > 0) {
    t->hasDeadline = true;
    t->deadline = clock_.Now() + request.timeoutSeconds;
  }
  t->done = std::move(done);
  if (curl_multi_add_handle(Multi(multi_), e) != CURLM_OK) {
    done = std::move(t->done);
    return fail("Cannot start the request");
  }
  transfers_.emplace(seq, std::move(t));
}

std::unique_ptr<CurlHttpClient::Transfer> CurlHttpClient::Remove(uint64_t seq) {
  auto it = transfers_.find(seq);
  if (it == transfers_.end()) return nullptr;
  std::unique_ptr<Transfer> t = std::move(it->second);
  transfers_.erase(it);
  curl_multi_remove_handle(Multi(multi_), t->easy);
  return t;
}

bool CurlHttpClient::Resend(Transfer& t) {
  CURLM* multi = Multi(multi_);
  curl_multi_remove_handle(multi, t.easy);
  curl_easy_setopt(t.easy, CURLOPT_FRESH_CONNECT, 1L);
  t.mayBeSent = 2;
  t.body.clear();
  t.errbuf[0] = '\0';
  if (curl_multi_add_handle(multi, t.easy) != CURLM_OK) return false;
  t.resendWanted = false;
  return true;
}

HttpResponse CurlHttpClient::Complete(Transfer& t, int curlCode) {
  auto code = static_cast<CURLcode>(curlCode);
  HttpResponse r;
  long status = 0;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  r.status = status;
  r.body = std::move(t.body);
  if (t.tooLarge) {
    r.error = "Response too large";
    r.body.clear();
  } else if (code != CURLE_OK) {
    r.error = TransportError(code, t.errbuf);
  } else if (status <= 0) {
    r.error = "No response";
  } else if (status >= 400) {
    r.error = HttpStatusError(status);
  } else {
    r.success = true;
  }
  return r;
}

void CurlHttpClient::Poll() {
  std::vector<Finished> finished = std::move(ready_);
  ready_.clear();

  if (!transfers_.empty()) {
    int running = 0;
    curl_multi_perform(Multi(multi_), &running);
    std::vector<std::pair<CURL*, CURLcode>> completed;
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(Multi(multi_), &left))
      if (m->msg == CURLMSG_DONE) completed.emplace_back(m->easy_handle, m->data.result);
    for (auto [easy, code] : completed) {
      Transfer* raw = nullptr;
      curl_easy_getinfo(easy, CURLINFO_PRIVATE, &raw);
      if (!raw) continue;
      if (raw->resendWanted && raw->sent == 1 && Resend(*raw)) continue;
      std::unique_ptr<Transfer> t = Remove(raw->seq);
      if (!t) continue;
      // A stopped resend that could not be made again: the connection died before any reply.
      if (t->resendWanted) code = CURLE_GOT_NOTHING;
      HttpResponse r = Complete(*t, code);
      finished.push_back(Finished{t->seq, std::move(t->done), std::move(r)});
    }
    const double now = clock_.Now();
    std::vector<uint64_t> expired;
    for (const auto& [seq, t] : transfers_)
      if (t->hasDeadline && now >= t->deadline) expired.push_back(seq);
    for (uint64_t seq : expired) {
      std::unique_ptr<Transfer> t = Remove(seq);
      HttpResponse r;
      curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &r.status);
      r.error = "Request timeout";
      r.body = std::move(t->body);
      finished.push_back(Finished{seq, std::move(t->done), std::move(r)});
    }
  }

  std::sort(finished.begin(), finished.end(), [](const Finished& a, const Finished& b) { return a.seq < b.seq; });
  std::shared_ptr<bool> alive = alive_;
  for (Finished& f : finished) {
    if (!f.done) continue;
    try {
      f.done(f.response);
    } catch (const std::exception& ex) {
      LogError(std::string("HTTP completion handler failed: ") + ex.what());
    } catch (...) {
      LogError("HTTP completion handler failed");
    }
    if (!*alive) return;  // the handler destroyed the client
  }
}

void CurlHttpClient::Wait(double maxSeconds) {
  if (maxSeconds <= 0 || !ready_.empty() || transfers_.empty()) return;
  double wait = maxSeconds;
  const double now = clock_.Now();
  for (const auto& [seq, t] : transfers_)
    if (t->hasDeadline) wait = std::min(wait, std::max(0.0, t->deadline - now));
  int ms = static_cast<int>(std::ceil(wait * 1000));
  curl_multi_poll(Multi(multi_), nullptr, 0, ms, nullptr);
}

size_t CurlHttpClient::InFlight() const { return transfers_.size() + ready_.size(); }

}  // namespace kestrova
