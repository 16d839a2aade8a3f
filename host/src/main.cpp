// Provisional entry: serves the page on the first free port of the range.
#include "page.hpp"
#include <httplib.h>
int main() {
    httplib::Server s;
    s.Get("/", [](const httplib::Request&, httplib::Response& r) {
        r.set_content(tavolin::page().data(), tavolin::page().size(), "text/html; charset=utf-8");
    });
    s.Get("/elvarin-relances", [](const httplib::Request&, httplib::Response&) {});
    for (int p = 47821; p <= 47830; ++p)
        if (s.bind_to_port("127.0.0.1", p)) return s.listen_after_bind() ? 0 : 1;
    return 0;
}
