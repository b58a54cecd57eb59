/*
 * Hands the command line to runEntry and returns its result as the exit status.
 */
#include "app/Entry.h"

int main(int argc, char** argv) { return orvl::runEntry(argc, argv); }
