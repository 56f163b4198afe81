#pragma once
// The benchmarks link the network module rather than opening it from their
// folder as the program does: this hands it to the services before main.
#include "services/http_transport.h"

inline const bool kBenchNetworkProvided = (provideHttpTransport(&orvantaHttpTransport), true);
