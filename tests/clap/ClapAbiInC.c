/* Compiles the CLAP declarations as C: their layout asserts run here too. */
#include "clap/ClapAbi.h"
#include "clap/OrvlExtensions.h"

size_t orvl_test_clap_plugin_size_in_c(void);
size_t orvl_test_clap_plugin_size_in_c(void) { return sizeof(clap_plugin_t); }

size_t orvl_test_transport_tempo_offset_in_c(void);
size_t orvl_test_transport_tempo_offset_in_c(void) { return offsetof(clap_event_transport_t, tempo); }
