// orvl_demo_project <folder>: writes the end-to-end project for scripts/dev run --demo.

#include <cstdio>
#include <string>

#include "DemoProject.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvl_demo_project <folder>\n");
        return 2;
    }
    std::string error;
    if (!orvl::test::writeDemoProject(argv[1], error)) {
        std::fprintf(stderr, "orvl_demo_project: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s/%s\n", argv[1], orvl::test::kDemoFile);
    return 0;
}
