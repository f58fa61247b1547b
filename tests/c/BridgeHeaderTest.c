/* The bridge header compiles as C and its calls give their empty results for missing arguments
 * before the engine starts. */
#include <stdio.h>
#include <string.h>

#include "engine/runtime/bridge/veloran_bridge.h"

/* Counts failed checks instead of stopping at the first, so one run reports them all; main turns
   the total into the exit status. */
static int failures = 0;

static void check(int condition, const char* what) {
    if (!condition) {
        fprintf(stderr, "failed: %s\n", what);
        ++failures;
    }
}

int main(void) {
    VLRSharedFrame frame;
    char* document;
    /* Zeroed so that begin_read below gets a real frame to write to and the null surface is its
       one missing argument. */
    memset(&frame, 0, sizeof frame);

    /* These calls return nothing to check: the test is that the program gets past them. */
    vlr_free_string(NULL);
    vlr_register_shared_texture(NULL);
    vlr_unregister_shared_texture(NULL);
    vlr_release_shared_surface(NULL);
    vlr_retain_shared_surface(NULL);
    check(vlr_get_shared_texture_surface(NULL) == NULL, "surface of a null id");
    check(vlr_get_shared_texture_surface("unknown") == NULL, "surface of an unknown id");
    check(vlr_get_shared_texture_whole_surface(NULL) == NULL, "whole surface of a null id");
    check(vlr_get_shared_texture_width("unknown") == 0, "width of an unknown id");
    check(vlr_get_shared_texture_height(NULL) == 0, "height of a null id");
    check(!vlr_shared_surface_begin_read(NULL, &frame), "read of a null surface");
    check(vlr_shared_surface_generation(NULL) == 0, "generation of a null surface");
    /* The empty serial is -1, while the empty generation above is 0. */
    check(vlr_shared_surface_front_serial(NULL) == -1, "serial of a null surface");
    vlr_register_pictures_shared_callback(NULL);
    check(vlr_get_engine_fps() == 0.0f, "frame rate before the start");

    document = vlr_run_leak_test(0);
    /* The null test must come first because strncmp cannot take NULL. The prefix {"live":{ is 9
       characters long, and what follows it is not compared. */
    check(document != NULL && strncmp(document, "{\"live\":{", 9) == 0, "leak test document");
    vlr_free_string(document);
    return failures == 0 ? 0 : 1;
}
