/*
 * The bridge: the flat C interface through which the front end drives the engine and reads its
 * state. Plain functions with the prefix vlr_ and plain records; usable from C and C++.
 *
 * Calling discipline
 *   - Queued calls run their work on the engine thread and return when it is done (at once, on the
 *     calling thread, when the caller is the engine thread or no engine thread runs). Direct calls
 *     run on the calling thread; they copy engine state under the engine-state lock and never wait
 *     for a frame. Each section says which of its calls are queued.
 *   - No call throws or aborts: failures give the call's empty result (NULL, 0, false, or a zeroed
 *     record) and a line in the log.
 *   - Ids and other keys are NUL-terminated UTF-8 strings owned by the caller; the bridge copies
 *     what it keeps. A NULL id gives the call's empty result without doing anything.
 *
 * Ownership
 *   - A string result is a new heap string (or NULL); release it with vlr_free_string.
 *   - A list result is a new heap array of records (NULL when the count is 0) whose strings are new
 *     heap strings; the count is written through the int* out-parameter when it is not NULL.
 *     Release the array and its strings together with the release function of the record kind,
 *     passing the same count. Release functions accept NULL and counts of 0 or less.
 *   - Everything the bridge hands out is allocated with malloc/calloc/strdup and independent of
 *     the engine's later state.
 *
 * Layout: one section per family of calls. Each record kind is declared in the section of the
 * calls that produce it, together with its release function.
 */
#ifndef VELORAN_BRIDGE_H
#define VELORAN_BRIDGE_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ===========================================================================================
 * Life cycle
 * ======================================================================================== */

/* Installs the engine's terminate handler and starts the engine: the hidden OpenGL window (its
 * context stays current on the calling thread), the services, the application folders, the
 * stored configuration and the strings table. Returns whether the engine is initialised; a
 * failure is described in the log. Call on the main thread. */
bool vlr_initialize(void);
/* Starts the engine thread (nothing while it runs) and hands it the OpenGL context of the
 * calling thread. */
void vlr_start_engine_thread(void);
/* Ends the engine loop after the tick in progress and waits for the thread to end. Calls still
 * queued are failed (their callers get their empty results). Nothing when no thread runs. */
void vlr_stop_engine_thread(void);
/* The engine's measured frame rate (0 before the first second of ticks). Direct. */
float vlr_get_engine_fps(void);

/* ===========================================================================================
 * Memory: generic release functions (direct, any thread)
 * ======================================================================================== */

void vlr_free_string(char* string);

/* ===========================================================================================
 * Shared textures: node frames shared with the front end's OpenGL contexts (direct calls)
 *
 * The front end registers the ids it wants to show; every tick the engine copies each registered
 * node's new frame into the id's shared surface on the GPU. A surface holds two textures
 * (GL_TEXTURE_2D, RGBA8, row 0 = top of the picture) in the engine's share group, so any context
 * made to share with the engine's window can draw them. To draw a frame, with such a context
 * current:
 *     VLRSharedFrame frame;
 *     if (vlr_shared_surface_begin_read(surface, &frame)) {
 *         ... draw frame.texture ...
 *         vlr_shared_surface_end_read(surface, &frame);
 *     }
 * begin_read makes the context's GPU work wait until the engine's copy into the texture is done;
 * end_read lets the engine reuse the texture once the context's drawing is done. Keep a read
 * short (one draw); the engine does not write into a texture that is being read.
 * A surface is replaced by a new one when the frame's size changes: read the surface again when
 * the width or height changed, or compare generations.
 * ======================================================================================== */

typedef struct VLRSharedSurface VLRSharedSurface;

typedef struct VLRSharedFrame {
    unsigned int texture;  /* GL texture name (GL_TEXTURE_2D) of the picture to draw */
    int width;
    int height;
    int64_t frameSerial;   /* the node's frame serial of this picture; -1 before the first copy */
    uint64_t generation;   /* the surface's generation */
    int buffer;            /* which of the surface's two textures; for end_read */
} VLRSharedFrame;

/* Shares the id's frames from the next tick on; registering twice keeps one entry. */
void vlr_register_shared_texture(const char* id);
/* Stops sharing the id at once; surfaces the caller still holds stay valid until released. */
void vlr_unregister_shared_texture(const char* id);
/* The id's current surface, retained for the caller (release it with
 * vlr_release_shared_surface); NULL while the id is unknown or has no frame yet. */
VLRSharedSurface* vlr_get_shared_texture_surface(const char* id);
/* The size of the id's current surface; 0 while it has none. */
int vlr_get_shared_texture_width(const char* id);
int vlr_get_shared_texture_height(const char* id);

void vlr_retain_shared_surface(VLRSharedSurface* surface);
/* Drops one reference; the engine deletes the GL objects after the last one. Any thread. */
void vlr_release_shared_surface(VLRSharedSurface* surface);
int vlr_shared_surface_width(const VLRSharedSurface* surface);
int vlr_shared_surface_height(const VLRSharedSurface* surface);
/* Process-wide number of the surface: equal generations are the same surface. */
uint64_t vlr_shared_surface_generation(const VLRSharedSurface* surface);
/* Begins drawing from the newest picture (a context of the engine's share group must be current);
 * false for a NULL surface or record. */
bool vlr_shared_surface_begin_read(VLRSharedSurface* surface, VLRSharedFrame* frame);
/* Ends the read begun with the same record; flushes the current context. */
void vlr_shared_surface_end_read(VLRSharedSurface* surface, const VLRSharedFrame* frame);

/* ===========================================================================================
 * Leak test
 * ======================================================================================== */

/* Adds and removes a generator source and an effect `cycles` times through the graph-editing
 * calls, printing "LEAK_TEST..." lines with resident memory and live-object counts on the
 * standard output, then clears the undo history. Returns the final counter document (JSON) as a
 * new string for vlr_free_string. Blocks for at least 150 ms per cycle plus 500 ms; call it from
 * a thread other than the engine thread while the engine runs. */
char* vlr_run_leak_test(int cycles);

/* ===========================================================================================
 * Graph editing (queued)
 * ======================================================================================== */

/* ===========================================================================================
 * Graph queries and records (direct)
 * ======================================================================================== */

/* ===========================================================================================
 * Parameters, oscillators and drivers (direct)
 * ======================================================================================== */

/* ===========================================================================================
 * Shader source editing
 * ======================================================================================== */

/* ===========================================================================================
 * Workspaces, engine settings and change notifications
 * ======================================================================================== */

/* ===========================================================================================
 * Strands and community
 * ======================================================================================== */

/* ===========================================================================================
 * Browser previews
 * ======================================================================================== */

/* ===========================================================================================
 * Library and source controls
 * ======================================================================================== */

/* ===========================================================================================
 * Audio analysis
 * ======================================================================================== */

/* ===========================================================================================
 * MIDI
 * ======================================================================================== */

#ifdef __cplusplus
}
#endif

#endif /* VELORAN_BRIDGE_H */
