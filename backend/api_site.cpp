// The product web site and the store page, as simple pages, so that the app's links open
// something real: the site's root, the privacy policy, the terms of service, the error report
// and reward claim pages, and the app's page in the store.
#include "backend/api_common.h"

namespace kestrova::backend {

namespace {

// The pointers refer to string literals, which live as long as the program, so a Page owns
// nothing.
struct Page {
  const char* path;
  const char* title;
  const char* body;  // HTML paragraphs
};

// Each row becomes one route, so a new page needs only a new row. The links in the root page's
// body repeat the paths of the other rows and have to be changed along with them.
const Page kPages[] = {
    {"/", "Kestrova",
     "<p>Play the mini-game, watch rewarded videos and complete daily missions to collect tickets, then "
     "use them to join prize raffles.</p>"
     "<ul><li><a href=\"/privacy_policy.html\">Privacy policy</a></li>"
     "<li><a href=\"/terms_of_service.html\">Terms of service</a></li>"
     "<li><a href=\"/report-error.html\">Report an error</a></li>"
     "<li><a href=\"/claim_reward.html\">Claim a reward</a></li>"
     "<li><a href=\"/store/com.brackwell.kestrova\">Get the app</a></li></ul>"},
    {"/privacy_policy.html", "Privacy policy",
     "<p>Kestrova keeps your e-mail address, the identifiers of your device, your tickets, your raffle "
     "entries and your wallet transactions, to run your account and the raffles. They are not sold or "
     "shared for advertising.</p><p>This is the demonstration server's copy of the policy.</p>"},
    {"/terms_of_service.html", "Terms of service",
     "<p>One account per person and per device. Tickets have no cash value; prizes are paid as the raffle "
     "describes. Accounts that cheat are banned.</p><p>This is the demonstration server's copy of the "
     "terms.</p>"},
    {"/report-error.html", "Report an error",
     "<p>Tell us what went wrong, on which screen, and what you expected instead. Write to "
     "support@kestrova.example.</p>"},
    {"/claim_reward.html", "Claim a reward",
     "<p>Winners are contacted by e-mail. To claim a prize, reply to that e-mail from the address of your "
     "account.</p>"},
    {"/store/com.brackwell.kestrova", "Kestrova in the store",
     "<p>The newest version of Kestrova. On a phone this page is the app store's; update from there.</p>"},
};

// Title and body go in without escaping: the body is meant to be markup, and a title with "<" or
// "&" must already be written as HTML. The leading std::string makes the additions work, since two
// literals cannot be added.
std::string Html(const Page& p) {
  return std::string("<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">") +
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>" + p.title +
         "</title></head><body style=\"font-family:sans-serif;max-width:40em;margin:2em auto;padding:0 1em\">"
         "<h1>" + p.title + "</h1>" + p.body + "</body></html>";
}

}  // namespace

// The handlers do no key check, because a browser that follows a link sends no app key.
void Api::InstallSiteRoutes(httplib::Server& svr) {
  for (const Page& p : kPages) {
    // The page is built once, at installation, and the handler captures its own copy. A captured
    // reference would dangle as soon as this loop step ends.
    const std::string html = Html(p);
    svr.Get(p.path, [html](const httplib::Request&, httplib::Response& res) {
      res.set_content(html, "text/html; charset=utf-8");
    });
  }
}

}  // namespace kestrova::backend
