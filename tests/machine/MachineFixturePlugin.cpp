// A fixture plug-in that tells which machine its compiler built it for.
extern "C" __attribute__((visibility("default"))) const char* orvlFixtureMachine() {
#if defined(__aarch64__)
    return "aarch64";
#elif defined(__x86_64__)
    return "x86_64";
#else
    return "unknown";
#endif
}
