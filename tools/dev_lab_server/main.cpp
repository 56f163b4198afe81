// Development lab server: serves the demo lab from memory on 127.0.0.1.
//   dev_lab_server [--port N] [--quiet] [--state FILE]
//     --port N      default 8787; 0 picks a free port
//     --quiet       no line per request
//     --state FILE  the lab is loaded from FILE when it exists and written
//                   back after every change, so a restart keeps the records
//                   and the sign-ins (without it the lab lives in memory)
// Prints "Listening on http://127.0.0.1:<port>" once it accepts requests.
#include "dev_lab.h"
#include "letterhead_banners.h"

#include <QCoreApplication>

#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <pthread.h>
#endif

namespace {

int usage() {
  std::fprintf(stderr, "usage: dev_lab_server [--port N] [--quiet] [--state FILE]\n");
  return 2;
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv); // for Qt's text and date helpers; no event loop runs
  int port = 8787;
  bool quiet = false;
  std::string stateFile;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
      char *end = nullptr;
      const long v = std::strtol(argv[++i], &end, 10);
      if (!end || *end != '\0' || v < 0 || v > 65535) return usage();
      port = static_cast<int>(v);
    } else if (std::strcmp(argv[i], "--quiet") == 0) {
      quiet = true;
    } else if (std::strcmp(argv[i], "--state") == 0 && i + 1 < argc && argv[i + 1][0] != '\0') {
      stateFile = argv[++i];
    } else {
      return usage();
    }
  }

  devlab::DevLab lab;
  if (!stateFile.empty()) {
    if (const auto error = lab.setStateFile(stateFile)) {
      std::fprintf(stderr, "dev_lab_server: %s\n", error->c_str());
      return 1;
    }
  }
  httplib::Server server;
  // Without it each answer's body waits for the client's delayed
  // acknowledgement of its head: 40 ms a request on loopback.
  server.set_tcp_nodelay(true);
  const auto handler = [&lab, quiet](const httplib::Request &req, httplib::Response &res) {
    devlab::Request r;
    r.method = req.method;
    const std::string prefix = "/api/v1";
    r.path = req.path.rfind(prefix, 0) == 0 ? req.path.substr(prefix.size()) : std::string();
    for (const auto &[k, v] : req.params) r.query.emplace_back(k, v);
    r.authorization = req.get_header_value("Authorization");
    r.labId = req.get_header_value("X-Lab-Id");
    r.requestKey = req.get_header_value("Idempotency-Key");
    r.body = parseJson(QByteArray::fromStdString(req.body));
    if (!r.body.is_object()) r.body = Json::object();
    devlab::Answer a =
        r.path.empty() ? devlab::Answer{404, Json{{"message", "Only /api/v1 is served here."}}} : lab.handle(r);
    res.status = a.status;
    res.set_content(dumpJson(a.body).toStdString(), "application/json");
    if (!quiet) {
      std::fprintf(stdout, "%s %s -> %d\n", req.method.c_str(), req.path.c_str(), a.status);
      std::fflush(stdout);
    }
  };
  // The demo letterhead banners: plain files, no sign-in, like any image host.
  server.Get("/storage/letterhead/header.svg", [](const httplib::Request &, httplib::Response &res) {
    res.set_content(devlab::letterheadHeaderSvg(), "image/svg+xml");
  });
  server.Get("/storage/letterhead/footer.svg", [](const httplib::Request &, httplib::Response &res) {
    res.set_content(devlab::letterheadFooterSvg(), "image/svg+xml");
  });
  server.Get(".*", handler);
  server.Post(".*", handler);
  server.Put(".*", handler);
  server.Delete(".*", handler);

  // SO_REUSEADDR alone: a restart may take the port over from a run that
  // just ended, but a port another program listens on stays refused. The
  // library's default adds SO_REUSEPORT, with which a second server would
  // quietly share the port with the first and get half of its requests.
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char *>(&yes), sizeof(yes));
  });
  int bound = port;
  if (port == 0) {
    bound = server.bind_to_any_port("127.0.0.1");
  } else if (!server.bind_to_port("127.0.0.1", port)) {
    bound = -1;
  }
  if (bound <= 0) {
    std::fprintf(stderr, "dev_lab_server: cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  // Ctrl+C or a stop ends the program at once, between two requests: every
  // change is on disk already, and waiting for the connections the desktop
  // program keeps alive would take seconds.
#ifdef _WIN32
  // A stop on Windows (QProcess::terminate) posts WM_CLOSE to the main
  // thread: its message queue is made before the port is announced, so no
  // stop is lost, and the server listens on a thread of its own.
  MSG message;
  PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  std::fprintf(stdout, "Listening on http://127.0.0.1:%d\n", bound);
  std::fprintf(stdout, "Demo sign-in: %s / %s\n", devlab::kDemoEmail, devlab::kDemoPassword);
  std::fflush(stdout);
  std::thread([&server] {
    server.listen_after_bind();
    std::_Exit(0);
  }).detach();
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.message == WM_CLOSE) break;
  }
  const auto idle = lab.holdChanges();
  std::fflush(stdout);
  std::_Exit(0);
#else
  // The signals are taken by one thread of their own (the server's threads,
  // made later, inherit the block).
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  std::thread([&lab, stopSignals] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    const auto idle = lab.holdChanges();
    std::fflush(stdout);
    std::_Exit(0);
  }).detach();
  std::fprintf(stdout, "Listening on http://127.0.0.1:%d\n", bound);
  std::fprintf(stdout, "Demo sign-in: %s / %s\n", devlab::kDemoEmail, devlab::kDemoPassword);
  std::fflush(stdout);
  server.listen_after_bind();
  return 0;
#endif
}
