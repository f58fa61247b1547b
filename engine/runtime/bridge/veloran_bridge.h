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
 *   - A queued call writes the configuration (config.json) once at most, however many of its
 *     steps change what it holds: its work builds the document once, at its end, and the writing
 *     follows on the configuration's own thread (see vlr_flush_configuration).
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
 * failure is described in the log and by vlr_get_startup_error. Call on the main thread. */
bool vlr_initialize(void);
/* The same start-up without waiting for it. On the calling thread the caller's OpenGL context is
 * released (the engine's window shares with the main window) and the hidden window made; the
 * services, the catalogue previews, the configuration and the strings table follow on a start-up
 * thread of its own. False when the window cannot be made (described in the log); true while
 * the start-up runs or once it has succeeded. Watch it with vlr_get_startup_progress and start
 * the engine thread once it is ready. Call on the main thread. */
bool vlr_begin_initialize(void);

/* The states of the start-up. */
#define VLR_STARTUP_IDLE 0      /* not begun */
#define VLR_STARTUP_RUNNING 1
#define VLR_STARTUP_READY 2     /* initialised: the engine thread may start */
#define VLR_STARTUP_FAILED 3    /* described in the log */
#define VLR_STARTUP_CANCELLED 4 /* stopped by vlr_cancel_initialize */

typedef struct VLRStartupProgress {
    int state;            /* one of VLR_STARTUP_* */
    int previewsDone;     /* catalogue entries that have their preview picture (or none to have) */
    int previewsTotal;    /* catalogue entries of the start-up; 0 before they are known */
    int previewsRendered; /* of the done ones, those rendered rather than read from the preview cache */
} VLRStartupProgress;

/* How far the start-up has come. Direct, any thread; takes no lock. */
VLRStartupProgress vlr_get_startup_progress(void);
/* What made the last start-up fail, in words for the user (what failed and where: the data folder
 * it looked in, the OpenGL version it needs, the file it could not read); NULL while none failed.
 * Release with vlr_free_string. Direct, any thread. */
char* vlr_get_startup_error(void);
/* Stops a running start-up after the preview picture in progress and waits for its thread: the
 * engine stays uninitialised (state cancelled) and writes nothing. Nothing when none runs. Call
 * on the main thread. */
void vlr_cancel_initialize(void);
/* Starts the engine thread (nothing while it runs) and hands it the OpenGL context of the
 * calling thread, or of the start-up thread once that has ended. */
void vlr_start_engine_thread(void);
/* The first step of a stop: the engine leaves the frame in progress and every later one undrawn,
 * while its thread still runs the calls queued and to come, until vlr_stop_engine_thread. Nothing
 * when no thread runs. */
void vlr_stop_engine_drawing(void);
/* Ends the engine loop after the tick in progress (its frame left undrawn) and waits for the
 * thread to end. Calls still queued are failed (their callers get their empty results). Nothing
 * when no thread runs. Then finishes every movie still being recorded and waits until its file is
 * complete, and ends the web requests still running (the library's refresh, transfers and
 * thumbnails, the community calls): each is asked to stop and joined, waiting a second at most;
 * no callback of theirs comes once it has returned. */
void vlr_stop_engine_thread(void);
/* Writes the whole configuration to config.json through a temporary file renamed over it, so
 * edits made since the last autosave are kept. Only while the engine is initialised and its
 * thread does not run (after vlr_stop_engine_thread); false then, or when the write fails. */
bool vlr_save_configuration(void);
/* Direct, any thread: waits until every write of config.json asked for so far has been made or
 * has failed; true when the last one was written. */
bool vlr_flush_configuration(void);
/* Called, on the configuration's writing thread, each time config.json could not be written (a
 * full or read-only disk), with the reason for people ("No space left on device") as a new string
 * for vlr_free_string. The file keeps what it held; the next change writes it again. */
typedef void (*VLRConfigurationNotSavedCallback)(char* reason);
/* Direct: the one callback (NULL: none). */
void vlr_register_configuration_not_saved_callback(VLRConfigurationNotSavedCallback callback);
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
/* As vlr_get_shared_texture_surface, but NULL while the surface holds a picture the engine drew
 * reduced (a node seen only on small cards): for readers of the picture's pixels (screenshots,
 * snapshots), which tell a full-size look (vlr_set_shown_textures) and take the full picture the
 * engine draws from the next tick on. */
VLRSharedSurface* vlr_get_shared_texture_whole_surface(const char* id);
/* The size of the id's current surface; 0 while it has none. */
int vlr_get_shared_texture_width(const char* id);
int vlr_get_shared_texture_height(const char* id);
/* How many ticks have shared their pictures so far: the count grows by one as each tick's new
 * pictures become visible to readers. A look told (vlr_set_shown_textures) while the count was n
 * has its pictures drawn for it once the count has passed n + 1. */
uint64_t vlr_get_shared_texture_publish_count(void);

/* How much a look's picture is needed, most urgent first: the audience's (output windows, the
 * stage output, screenshots and snapshots) and what the performer edits (the inspector's pictures,
 * the selected node's card) are drawn every tick with all they read; a picture refreshed in turn
 * (small cards, stage strips' stills, browser tiles) is drawn a few at a time within what the
 * tick's time leaves (a large one, over a quarter of the output across or down, every tick). */
#define VLR_LOOK_AUDIENCE 0
#define VLR_LOOK_EDITING 1
#define VLR_LOOK_IN_TURN 2
/* One shared picture on show: its id and the largest size it is shown at, in pixels; `waits`
 * non-zero while it is shown only on a view in motion (a canvas being panned), whose picture may
 * wait: the node keeps its shared picture but is not drawn for that look alone; `need` one of the
 * VLR_LOOK_* values (0, the audience's, for a record that leaves it out). */
typedef struct VLRTextureLook {
    const char* id;
    int width;
    int height;
    int waits;
    int need;
} VLRTextureLook;
/* The shared pictures the caller shows now, replacing the list it gave last. From the next tick
 * the engine draws only the nodes whose pictures are shown, feed a node that is drawn, are read
 * by the engine itself (recordings, browser previews, feedback effects) or carry state from frame
 * to frame; the others keep their last picture. Until the first call every node is drawn; a NULL
 * list returns to that. Direct, any thread. */
void vlr_set_shown_textures(const VLRTextureLook* looks, int count);
/* True while pictures shown in turn are refreshed in turn (some of them waited for a later tick
 * within the last second). Direct, any thread. */
bool vlr_pictures_refreshed_in_turn(void);

void vlr_retain_shared_surface(VLRSharedSurface* surface);
/* Drops one reference; the engine deletes the GL objects after the last one. Any thread. */
void vlr_release_shared_surface(VLRSharedSurface* surface);
int vlr_shared_surface_width(const VLRSharedSurface* surface);
int vlr_shared_surface_height(const VLRSharedSurface* surface);
/* Process-wide number of the surface: equal generations are the same surface. */
uint64_t vlr_shared_surface_generation(const VLRSharedSurface* surface);
/* The frame serial of the picture a reader would draw now (-1 before the first; -1 for NULL): a
 * new picture moves it. Any thread, no context needed. */
int64_t vlr_shared_surface_front_serial(const VLRSharedSurface* surface);
/* Direct: the one callback called on the engine thread each time a tick made new shared pictures
 * readable (a surface's first picture included), NULL for none. It must return at once: it hands
 * the news on (posts to its own thread). */
typedef void (*VLRPicturesSharedCallback)(void);
void vlr_register_pictures_shared_callback(VLRPicturesSharedCallback callback);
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
 * Kinds by name
 *
 * The shader kinds as the graph-editing and list calls take and give them (`shaderType`), named
 * after each kind with its display name beside it (display names repeat; the number is the key).
 * No kind has 51, 65, 70, 130 or 145. The effect categories of vlr_get_available_shaders, the
 * source kinds of the video source calls and records, and the two kinds of cable.
 * ======================================================================================== */

/* Each kind as X(name, value, display name); the constants are VLR_SHADER_TYPE_ and the name
 * (VLR_SHADER_TYPE_FEEDBACK is 7, "Feedback"). */
#define VLR_SHADER_TYPES(X) \
    X(NONE, 0, "Select Shader") \
    X(HSB, 1, "HSB") \
    X(BLUR, 2, "Retro Blur") \
    X(PIXEL, 3, "Pixelate") \
    X(GLITCH, 4, "Glitch") \
    X(MIRROR, 5, "Mirror") \
    X(TRANSFORM, 6, "Transform") \
    X(FEEDBACK, 7, "Feedback") \
    X(ASCII, 8, "ASCII") \
    X(KALEIDOSCOPE, 9, "Kaleidoscope") \
    X(TILE, 10, "Tile") \
    X(MIX, 11, "Mix") \
    X(RGB_SHIFT, 12, "RGBShift") \
    X(WOBBLE, 13, "Wobble") \
    X(SLIDER, 14, "Slider") \
    X(RINGS, 15, "Rings") \
    X(AUDIO_WAVEFORM, 16, "Waveform") \
    X(AUDIO_BUMPER, 17, "Bumper") \
    X(AUDIO_MOUNTAINS, 18, "Mountains") \
    X(GALAXY, 19, "Galaxy") \
    X(MOUNTAINS, 20, "Mountains") \
    X(DITHER, 21, "Dither") \
    X(RAINBOW_ROTATOR, 22, "Color Spin") \
    X(RUBIKS, 23, "Rubiks") \
    X(PLASMA, 24, "Plasma") \
    X(FUJI, 25, "Fuji") \
    X(FRACTAL, 26, "Fractal") \
    X(CLOUD, 27, "Clouds") \
    X(MELT, 28, "Melter") \
    X(OCTAHEDRON, 29, "Octahedron") \
    X(DISCO, 30, "Disco") \
    X(LIQUID, 31, "Liquid") \
    X(TRIANGLE_MAP, 32, "Triangle Land") \
    X(SOBEL, 33, "Sobel") \
    X(COLOR_PASS, 34, "Color Pass") \
    X(FISH_EYE, 35, "Fish Eye") \
    X(PSYCURVES, 36, "Psycurves") \
    X(TISSUE, 37, "Tissue") \
    X(HALF_TONE, 38, "Half Tone") \
    X(CROSSHATCH, 39, "Crosshatch") \
    X(MASK, 40, "Masker") \
    X(LUMA_MASK_MAKER, 41, "Luma Mask") \
    X(DANCING_SQUARES, 42, "Dancing Squares") \
    X(PLASMA_TWO, 43, "Plasma Two") \
    X(CURLY_SQUARES, 44, "Curly") \
    X(COLOR_KEY_MASK_MAKER, 45, "Color Mask") \
    X(FREQUENCY_VISUALIZER, 46, "Frequency Visualizer") \
    X(WARP, 47, "Warp") \
    X(HILBERT, 48, "Hilbert") \
    X(SIXTEEN_BIT, 49, "16bit") \
    X(SOLID_COLOR, 50, "Color Overlay") \
    X(SLIDING_FRAME, 52, "Sliding Frame") \
    X(STATIC_FRAME, 53, "Static Frame") \
    X(GAMEBOY, 54, "Gameboy") \
    X(PAINT, 55, "Paint") \
    X(TRIPLE, 56, "Triple") \
    X(VERTEX, 57, "Vertex") \
    X(BOUNCE, 58, "Bounce") \
    X(CIRCLE_PATH, 59, "Circle Path") \
    X(VHS, 60, "VHS") \
    X(CANNY, 61, "Canny") \
    X(SNOWFALL, 62, "Snowfall") \
    X(TEXTURE_MASK, 63, "Texture Masker") \
    X(LIMBO, 64, "Limbo") \
    X(SMOKE_RING, 66, "Smoke Ring") \
    X(SWIRLING_SOUL, 67, "Swirling Soul") \
    X(CUBIFY, 68, "Cubify") \
    X(GYROIDS, 69, "Gyroids") \
    X(COLOR_SWAP, 71, "ColorSwap") \
    X(GRID_RUN, 72, "Cyber Run") \
    X(COLOR_STEPPER, 73, "Color Steps") \
    X(MULTI_MIX, 74, "Multi-Mix") \
    X(ROTATE, 75, "Rotate") \
    X(SWITCHER, 76, "Switcher") \
    X(OVERLAY, 77, "Overlay") \
    X(PIE_SPLIT, 78, "Pie Split") \
    X(FULL_HOUSE, 79, "Full House") \
    X(BLEND, 80, "Blend") \
    X(REFLECTOR, 81, "Reflector") \
    X(WARPSPEED, 82, "Warpspeed") \
    X(CORE, 83, "Core") \
    X(TWISTED_CUBES, 84, "Vortex Cubes") \
    X(TWISTED_TRIP, 85, "Twister") \
    X(OLD_TV, 86, "OldTV") \
    X(ONE_BIT_DITHER, 87, "1b-Dither") \
    X(DIRTY_PLASMA, 88, "DirtyPlasma") \
    X(PIXEL_PLAY, 89, "PixelPlay") \
    X(SWIRL, 90, "Swirl") \
    X(ISO_FRACT, 91, "Isofractal") \
    X(ON_OFF, 92, "On Off") \
    X(MOTION_BLUR_TEXTURE, 93, "Motion Blur") \
    X(GLITCH_DIGITAL, 94, "Digital") \
    X(GLITCH_RGB, 95, "Glitch RGB") \
    X(WELCOME_RINGS, 96, "Glowing Rings") \
    X(MIST, 97, "Mist") \
    X(FIBERS, 98, "Fibers") \
    X(CHROME_GRILL, 99, "Chrome Grill") \
    X(GLITCH_AUDIO, 100, "Glitch Audio") \
    X(DOUBLE_BLUR, 101, "Blur") \
    X(OUTLINE, 102, "Outline") \
    X(COSMOS, 103, "Cosmos") \
    X(FLOATING_SPARKS, 104, "Floating Sparks") \
    X(AUDIO_BLOCKS, 105, "Blocks") \
    X(CLOUDY_SHAPES, 106, "Cloudy Shapes") \
    X(SPACE_RINGS, 107, "Space Rings") \
    X(UNKNOWN_PLEASURES, 108, "Britpop") \
    X(FRACTAL_AUDIO, 109, "Fractal") \
    X(FLICKER_AUDIO, 110, "Flicker Audio") \
    X(DISCO_AUDIO, 111, "Disco Audio") \
    X(COLOR_WHEEL, 112, "ColorWheel") \
    X(PERPLEXION, 113, "Perplexion") \
    X(OCTAGRAMS, 114, "Octagrams") \
    X(HEPTAGONS, 115, "Heptagons") \
    X(BREATHE, 116, "Breathe") \
    X(AEROGEL, 117, "Aerogel") \
    X(SCRATCHY, 118, "Scratchy") \
    X(DIFFRACTOR, 119, "Diffractor") \
    X(AUTOTANGENT, 120, "Autotangent") \
    X(PLASMOR, 121, "Plasmor") \
    X(COLORED_DROPS, 122, "Colored Drops") \
    X(SIMPLE_SHAPE, 123, "Simple Shape") \
    X(BACKGROUND, 124, "Background") \
    X(COMICBOOK, 125, "Comicbook") \
    X(SIMPLE_BARS, 126, "Simple Bars") \
    X(SPIRAL, 127, "Spiral") \
    X(WEB, 128, "Web") \
    X(STELLAR, 129, "Stellar") \
    X(STRANGE_SCREEN, 131, "StrangeScreen") \
    X(COMPANIONS, 132, "Companions") \
    X(WAVY, 133, "Wavy") \
    X(PIXEL_AUDIO_PARTY, 134, "PixelAudioParty") \
    X(CLOUDY_TUNNEL, 135, "CloudyTunnel") \
    X(FIREFLIES, 136, "Fireflies") \
    X(GOD_RAY, 137, "GodRay") \
    X(ACCRETION, 138, "Accretion") \
    X(FLAMING, 139, "Flaming") \
    X(GLOW_BEAT, 140, "GlowBeat") \
    X(SYNTHWAVE, 141, "Synthwave") \
    X(SPECTRUM_CLASH, 142, "SpectrumClash") \
    X(STRAWBERRY_WINE, 143, "StrawberryWine") \
    X(GLASSY, 144, "Glassy") \
    X(SYNTHFLY, 146, "Synthfly") \
    X(ELECTRIC_EELS, 147, "ElectricEels") \
    X(BUBBLES, 148, "Bubbles") \
    X(DIFFUSION, 149, "Diffusion") \
    X(AUDIO_BALL, 150, "AudioBall") \
    X(CIRCLE_MIX, 151, "CircleMix") \
    X(AUDIO_GLOW_BARS, 152, "AudioGlowBars") \
    X(LAVA, 153, "Lava") \
    X(AUDIO_OSCILLATOR, 154, "AudioOscillator") \
    X(AUDIO_GRAPH, 155, "AudioGraph") \
    X(STAGE, 156, "Stage") \
    X(RETRO_PC, 157, "RetroPC") \
    X(CIRCLE_BLUR, 158, "CircleBlur") \
    X(WINDOWS, 159, "Windows") \
    X(RUTT_ETRA, 160, "RuttEtra") \
    X(NEON, 161, "Neon") \
    X(SCRAPBOOK, 162, "Scrapbook") \
    X(FLOCKING, 163, "Flocking") \
    X(AUDIO_CYMATICS, 164, "Audio Cymatics") \
    X(AURORA, 165, "Aurora") \
    X(CRYSTAL_KALEIDOSCOPE, 166, "Crystal Kaleidoscope") \
    X(CYBER_WAREHOUSE, 167, "Cyber Warehouse") \
    X(AUDIO_AURORA, 168, "Audio Aurora") \
    X(AUDIO_PULSE_GRID, 169, "Audio Pulse Grid") \
    X(CHROMA_COMPASS, 170, "Chroma Compass") \
    X(SOLAR_WAVE, 171, "Solar Wave") \
    X(LIGHTEN, 172, "Lighten") \
    X(DARKEN, 173, "Darken") \
    X(IRIDESCENT, 174, "Iridescent") \
    X(DISCO_SUN, 175, "DiscoSun") \
    X(MARBLE_CAVES, 176, "MarbleCaves") \
    X(SILK, 177, "Silk") \
    X(GEMFIELD, 178, "Gemfield") \
    X(MARBLE_FLOW, 179, "MarbleFlow") \
    X(FERRO, 180, "Ferro") \
    X(MATCH_BLEND, 181, "Match Blend") \
    X(MASK_ENGINE, 182, "Mask") \
    X(RISO_COLUMNS, 183, "RisoColumns")

typedef enum VLRShaderType {
#define VLR_SHADER_TYPE_CONSTANT(name, value, display) VLR_SHADER_TYPE_##name = value,
    VLR_SHADER_TYPES(VLR_SHADER_TYPE_CONSTANT)
#undef VLR_SHADER_TYPE_CONSTANT
    VLR_SHADER_TYPE_COUNT = 184
} VLRShaderType;

typedef enum VLRShaderCategory {
    VLR_SHADER_CATEGORY_ALL = 0,
    VLR_SHADER_CATEGORY_BASIC = 1,
    VLR_SHADER_CATEGORY_MIX = 2,
    VLR_SHADER_CATEGORY_TRANSFORM = 3,
    VLR_SHADER_CATEGORY_FILTER = 4,
    VLR_SHADER_CATEGORY_MASK = 5,
    VLR_SHADER_CATEGORY_GLITCH = 6
} VLRShaderCategory;

typedef enum VLRVideoSourceType {
    VLR_VIDEO_SOURCE_WEBCAM = 0,
    VLR_VIDEO_SOURCE_FILE = 1,
    VLR_VIDEO_SOURCE_IMAGE = 2,
    VLR_VIDEO_SOURCE_ICON = 3,
    VLR_VIDEO_SOURCE_SHADER = 4, /* a generator offered as a source */
    VLR_VIDEO_SOURCE_TEXT = 5,
    VLR_VIDEO_SOURCE_TYPEWRITER_TEXT = 6,
    VLR_VIDEO_SOURCE_SCROLLING_TEXT = 7,
    VLR_VIDEO_SOURCE_LIBRARY = 8
} VLRVideoSourceType;

typedef enum VLRConnectionType {
    VLR_CONNECTION_SHADER = 0, /* from a shader */
    VLR_CONNECTION_SOURCE = 1  /* from a source */
} VLRConnectionType;

/* ===========================================================================================
 * Graph editing
 *
 * Queued unless marked direct. Every call that takes an id returns its empty result at once for
 * a NULL id; an unknown id makes the work do nothing. The calls marked "graph-changed" call the
 * registered graph-changed callback (see "Workspaces, engine settings and change
 * notifications") once, on the calling thread, after their work, whatever its outcome (not when
 * they returned at once for a NULL argument). New nodes start at (0, 0) with default settings.
 * ======================================================================================== */

/* Adds a node through the undo history; returns its id, or NULL when the factory makes no node
 * of the type (the history still records the step, whose undo does nothing). graph-changed. */
char* vlr_add_shader(int shaderType);
char* vlr_add_shader_video_source(int shaderSourceType);
/* A NULL text shows "Text". graph-changed. */
char* vlr_add_text_video_source(const char* text);
/* The following four do not call the graph-changed callback. NULL names become "Image",
 * "Video", "Webcam" and "Icon"; NULL paths the empty path. NULL when no source was made: the
 * image and file calls first read the file on the caller's thread, and make no source of one
 * that holds no picture, or no movie, that can be read (too large, broken, empty, truncated). */
char* vlr_add_image_video_source(const char* name, const char* path);
char* vlr_add_file_video_source(const char* name, const char* path);
char* vlr_add_webcam_video_source(const char* name, int deviceIndex);
char* vlr_add_icon_video_source(const char* name);
/* Adds a "Blend" node (type 80) and cables output 0 of the first node into its input 0 and
 * output 0 of the second into its input 1 (three steps of the history). NULL when a node is
 * unknown or no blend was made. graph-changed. */
char* vlr_create_blend_between(const char* firstId, const char* secondId);
/* Splices a new effect of the type, placed at (x, y), into the cable: the cable goes and the
 * effect takes it over (the cable's start into the effect's input 0, the effect's output 0 into
 * the cable's input), all in one engine step, so that no frame is drawn between (four steps of
 * the history). The new effect's id; NULL, with the graph unchanged, when the cable is unknown
 * or no effect was made. graph-changed. */
char* vlr_insert_shader_into_connection(int shaderType, const char* connectionId, float x, float y);
/* A new node of the type (new id, default settings, at (0, 0)) takes over every cable of the
 * old one, which is removed; not recorded in the history. NULL, and the old node untouched,
 * for an unknown id or a type without a node. graph-changed. */
char* vlr_replace_shader(const char* shaderId, int shaderType);
/* Replaces a generator source by one of another generator kind under the same id and position;
 * returns that id. NULL for other source kinds. graph-changed. */
char* vlr_replace_video_source(const char* sourceId, int shaderSourceType);
/* Removal with its cables, through the history. vlr_remove_shader and vlr_remove_connectable
 * are graph-changed; vlr_remove_connectable also stops sharing the node's texture. */
void vlr_remove_shader(const char* shaderId);
void vlr_remove_video_source(const char* sourceId);
void vlr_remove_connectable(const char* id);
/* vlr_remove_connectable for each id in one queued call (one step of the history a node, one
 * write of the configuration); NULL ids are skipped. graph-changed once. */
void vlr_remove_connectables(const char** ids, int count);

/* Cables the output slot of the start node into the input slot of the end node, breaking the
 * cable that occupied that input; connectionType 1 from a source, 0 from a shader. Returns the
 * connection's id; NULL when a node is unknown. graph-changed. */
char* vlr_make_connection(const char* startId, const char* endId, int connectionType, int outputSlot,
                          int inputSlot);
void vlr_remove_connection(const char* connectionId); /* graph-changed */

/* The history keeps at most 10 steps. Both graph-changed, also with nothing to undo or redo. */
void vlr_undo(void);
void vlr_redo(void);
bool vlr_can_undo(void); /* direct */
bool vlr_can_redo(void); /* direct */

/* Makes the nodes of the first `count` ids the clipboard (NULL entries and unknown ids are
 * skipped; with no node found the clipboard and the history stay as they were). */
void vlr_copy_connectables(const char** ids, int count);
/* Pastes copies of the clipboard's nodes (fresh ids, their settings, the cables among them),
 * each 40 units right of and below its original. Returns the new ids (count through outCount
 * when not NULL); NULL with a count of 0 when nothing was pasted. Release with
 * vlr_free_string_array. Not recorded in the history. graph-changed. */
char** vlr_paste_connectables(int* outCount);
/* Releases the first `count` strings of an array of strings, then the array (direct, any
 * thread; nothing for NULL). */
void vlr_free_string_array(char** strings, int count);

/* Moves a node on the canvas (a shader's "x" and "y", a source's position); not recorded. */
void vlr_set_connectable_position(const char* id, float x, float y);
/* Direct: the active flag of any node (the graph pass stops at an inactive node) and the
 * bypassed flag of a shader (its input passes through unchanged). */
void vlr_set_connectable_flag(const char* id, bool active);
bool vlr_get_connectable_flag(const char* id);
void vlr_set_shader_flag(const char* shaderId, bool bypassed);
bool vlr_get_shader_flag(const char* shaderId);
/* Direct: while set, removing the cable into input 0 of a shader left without one clears that
 * shader's picture. */
void vlr_set_clear_on_disconnect(bool enabled);
/* Direct: the engine's record of the selected node (an unknown id leaves it as it is). */
void vlr_set_selected_connectable(const char* id);
void vlr_clear_selected_connectable(void);
char* vlr_get_selected_connectable_id(void);
/* Empties the stored frames of a Feedback node; nothing for other nodes. */
void vlr_clear_feedback_buffer(const char* shaderId);
/* Queued. Puts a Bounce node's moving copy back at its start: position (0, 0), direction (1, 1),
 * no reset pending. Nothing for a NULL id, an unknown id or a node of another kind. */
void vlr_reset_bounce_position(const char* shaderId);

/* ===========================================================================================
 * Graph queries and records
 *
 * Direct unless marked. Every list call writes its count through outCount when that is not
 * NULL (0 whenever the result is NULL) and returns NULL rather than an empty array. Lists are
 * rebuilt from the engine on every call; the records hold copies only.
 * ======================================================================================== */

/* One shader node. */
typedef struct VLRConnectableInfo {
    char* id;
    char* name;          /* the display name of its type */
    int shaderTypeRaw;   /* its shader type */
    int connectableType; /* 0 source, 1 shader: always 1 here */
    int inputCount;
    float posX;          /* canvas position */
    float posY;
} VLRConnectableInfo;

/* One video source node. */
typedef struct VLRVideoSourceInfo {
    char* id;
    char* name;
    int sourceType; /* 0 webcam, 1 file, 2 image, 3 icon, 4 generator, 5 text, 6 typewriter text,
                       7 scrolling text, 8 library clip */
    int inputCount; /* 0 */
    float posX;
    float posY;
} VLRVideoSourceInfo;

/* One cable. */
typedef struct VLRConnectionInfo {
    char* id;
    char* startId;      /* "" when the cable holds no start node */
    char* endId;        /* "" when the cable holds no end node */
    int connectionType; /* 0 from a shader, 1 from a source */
    int inputSlot;
    int outputSlot;
} VLRConnectionInfo;

/* One parameter with what drives it. */
typedef struct VLRParameterInfo {
    char* id;
    char* name;
    float value;
    float minValue;
    float maxValue;
    int parameterType; /* 0 standard, 1 int, 2 bool, 3 color, 4 hidden, 5 text */
    int intValue;
    int boolValue;
    char* stringValue; /* NULL when the text is empty */
    int isFavorited;
    float color[4];    /* r, g, b, a */
    int hasOscillator; /* a waveform oscillator drives it */
    int oscillatorEnabled;
    float oscillatorFrequency;
    float oscillatorMinOutput;
    float oscillatorMaxOutput;
    int oscillatorWaveShape; /* 0 to 10 */
    int hasDriver;           /* an audio analysis value drives it */
    char* driverName;        /* NULL without a driver */
    float driverShift;
    float driverScale;
    int hasMidiBinding;
    char* midiDescriptor; /* NULL without a binding */
    char** options;       /* option labels; NULL when it has none */
    int optionCount;
    int hiddenFromNode;
} VLRParameterInfo;

/* One entry of an effect list (id: the shader type in decimal, category NULL) or of the
 * generator source list (id: "src_" and the source type, category its text). */
typedef struct VLRAvailableShaderInfo {
    char* id;
    char* name;
    char* category;
    int shaderTypeRaw; /* the shader type, or the generator source type */
    int isFavorited;
} VLRAvailableShaderInfo;

/* One of the plain source kinds of the source browser (id: "nonsrc_" and the source type). */
typedef struct VLRAvailableNonShaderSourceInfo {
    char* id;
    char* name;
    char* icon; /* the symbol image the front end shows for the kind */
    int sourceType;
    int isFavorited;
} VLRAvailableNonShaderSourceInfo;

/* One switched-on waveform oscillator. */
typedef struct VLRActiveOscillatorInfo {
    char* paramId;
    char* paramName;
    char* ownerName;     /* the name of the settings that own the parameter */
    char* connectableId; /* the node that owns it; "" when none */
    int enabled;
    float frequency;
    float minOutput;
    float maxOutput;
    int waveShape;
    float paramMin;
    float paramMax;
    float currentValue;
} VLRActiveOscillatorInfo;

/* One optional post-effect of a node. */
typedef struct VLROptionalShaderInfo {
    char* name;
    bool enabled;
    int index; /* its place in the node's list, from 0 */
} VLROptionalShaderInfo;

/* The nodes and cables of the graph. */
VLRConnectableInfo* vlr_get_shaders(int* outCount);
void vlr_free_connectable_infos(VLRConnectableInfo* infos, int count);
VLRVideoSourceInfo* vlr_get_video_sources(int* outCount);
void vlr_free_video_source_infos(VLRVideoSourceInfo* infos, int count);
VLRConnectionInfo* vlr_get_connections(int* outCount);
void vlr_free_connection_infos(VLRConnectionInfo* infos, int count);

/* The parameters of a node's settings, in their order. */
VLRParameterInfo* vlr_get_parameters(const char* connectableId, int* outCount);
/* The parameters of the node's optional post-effect at the index (without option labels). */
VLRParameterInfo* vlr_get_optional_shader_parameters(const char* connectableId, int index, int* outCount);
void vlr_free_parameter_infos(VLRParameterInfo* infos, int count);

/* The effects of a category (0 all, 1 basic, 2 mix, 3 transform, 4 filter, 5 mask, 6 glitch),
 * generators left out; NULL for another category. */
VLRAvailableShaderInfo* vlr_get_available_shaders(int category, int* outCount);
/* The generators offered as sources, in browser order. */
VLRAvailableShaderInfo* vlr_get_available_shader_sources(int* outCount);
void vlr_free_available_shader_infos(VLRAvailableShaderInfo* infos, int count);
/* "Text", "Icon", "Image" and "Webcam". */
VLRAvailableNonShaderSourceInfo* vlr_get_available_non_shader_sources(int* outCount);
void vlr_free_non_shader_source_infos(VLRAvailableNonShaderSourceInfo* infos, int count);

VLRActiveOscillatorInfo* vlr_get_active_oscillators(int* outCount);
void vlr_free_active_oscillator_infos(VLRActiveOscillatorInfo* infos, int count);

VLROptionalShaderInfo* vlr_get_optional_shaders(const char* connectableId, int* outCount);
void vlr_free_optional_shader_infos(VLROptionalShaderInfo* infos, int count);
/* Queued: switches the node's optional post-effect at the index on or off. */
void vlr_toggle_optional_shader(const char* connectableId, int index);

/* Queued: mark or unmark a favourite effect type, or a favourite source (a generator source
 * type, or 1000 plus a plain source type); the configuration is saved. */
void vlr_toggle_favorite_shader_type(int shaderType);
void vlr_toggle_favorite_source_type(int favoriteKey);

/* ===========================================================================================
 * Parameters, oscillators and drivers
 *
 * Parameters are named by their id. The value setters are direct and write at once; the
 * oscillator, driver and favourite calls are queued. Unknown ids and missing oscillators or
 * drivers change nothing; no value is clamped. A float write v sets the value v, the integer
 * value v truncated toward zero and the flag v > 0.0001.
 * ======================================================================================== */

/* One audio analysis value that can drive a parameter. */
typedef struct VLRAudioDriverOption {
    char* name;
    int index; /* its place in the current audio source's list */
} VLRAudioDriverOption;

void vlr_set_parameter_value(const char* paramId, float value);
/* value = the int, flag = the int > 0.0001 */
void vlr_set_parameter_int_value(const char* paramId, int value);
/* value 1 or 0, integer value 1 or 0 */
void vlr_set_parameter_bool_value(const char* paramId, bool value);
/* Sets the text only. */
void vlr_set_parameter_string_value(const char* paramId, const char* text);
/* Also finds parameters listed in a node's settings that are not registered. */
void vlr_set_parameter_color(const char* paramId, float r, float g, float b, float a);
/* Queued: marks or unmarks the parameter as a favourite. */
void vlr_toggle_parameter_favorite(const char* paramId);
/* A float write of the default value, on one parameter or on every parameter of a node. */
void vlr_reset_parameter(const char* paramId);
void vlr_reset_connectable_parameters(const char* connectableId);

/* Queued: the parameter's oscillator on or off (any kind), and the waveform oscillator's
 * "Frequency", "Min Output", "Max Output" and "Wave Shape" (0 to 10). */
void vlr_set_oscillator_enabled(const char* paramId, bool enabled);
void vlr_set_oscillator_frequency(const char* paramId, float value);
void vlr_set_oscillator_min_output(const char* paramId, float value);
void vlr_set_oscillator_max_output(const char* paramId, float value);
void vlr_set_oscillator_wave_shape(const char* paramId, int shape);

/* Queued: drive the parameter by the current audio source's analysis value of that name
 * (choosing again resets shift 0.5 and scale 1), stop the driver, set its shift and scale. */
void vlr_set_parameter_driver(const char* paramId, const char* driverName);
void vlr_remove_parameter_driver(const char* paramId);
void vlr_set_parameter_driver_shift(const char* paramId, float value);
void vlr_set_parameter_driver_scale(const char* paramId, float value);
/* The analysis values of the current audio source; NULL when none is current. */
VLRAudioDriverOption* vlr_get_audio_source_entries(int* outCount);
void vlr_free_audio_driver_options(VLRAudioDriverOption* options, int count);

/* ===========================================================================================
 * Shader source editing
 *
 * An id names a shader node or a generator source (then its generator is meant).
 * ======================================================================================== */

/* The outcome of compiling an edited source. errorLog (NULL unless ok is false and the compiler
 * said something) is released with vlr_free_compile_result. */
typedef struct VLRShaderCompileResult {
    bool ok;
    char* errorLog;
    int32_t errorLine; /* the line of the first error; 0 when none is known */
    bool refused;      /* compiled, but too slow in its trial: errorLog says why */
} VLRShaderCompileResult;

/* Direct: the edited source the node runs, else the text of its fragment file; NULL for an
 * unknown id or when there is no text. */
char* vlr_get_shader_fragment_source(const char* id);
/* Queued: compiles and links the source, and draws it in a trial in a process of its own, on the
 * calling thread while the engine ticks on (at most a few seconds); when both succeed the node runs
 * it, else the node keeps its program and edited source. A program whose trial did not finish in
 * time, or whose frame would take too long, is refused (refused, and the reason in errorLog); one
 * whose trial could not run (no helper) is applied untried, with a warning in the log. An unknown
 * id gives "Shader not found"; a NULL argument an all-zero record. */
VLRShaderCompileResult vlr_set_shader_fragment_source(const char* id, const char* source);
void vlr_free_compile_result(VLRShaderCompileResult result);
/* Queued: drops the edited source and loads the node's files again. */
void vlr_revert_shader_source(const char* id);
/* Direct. */
bool vlr_shader_has_custom_source(const char* id);
/* Direct: the path of the node's fragment file (which need not exist). */
char* vlr_get_shader_original_source(const char* id);
/* Direct: whether the node's kind reacts to audio. */
bool vlr_shader_is_audio_reactive(const char* id);

/* ===========================================================================================
 * Workspaces, engine settings and change notifications
 * ======================================================================================== */

typedef void (*VLRGraphChangedCallback)(void);
typedef void (*VLRResolutionChangedCallback)(void);

/* Queued: loads the workspace file (a configuration document; its "workspace" member is
 * ignored) and makes it the current workspace, named after the file without its extension.
 * False, with the graph and the current workspace unchanged, when the file cannot be read, is
 * not JSON, holds no section to load, or is larger than a workspace may be (more than 16 MiB,
 * more than 200 nodes, or nodes whose frames at its output size would take more than 2 GiB).
 * The file is read, parsed and checked on the caller's thread; only loading the checked
 * document runs on the engine thread. The graph-changed callback is not called. */
bool vlr_load_workspace(const char* path);
/* vlr_load_workspace, with what the user is told: `entriesNotLoaded` (when not NULL) gets the
 * number of the file's entries the load skipped (0 when none; the first save over the file then
 * keeps it beside as "<file>.before-<time>"); `refusal` (when not NULL) gets NULL, or for a file
 * that was not opened a new string saying why, for people ("it is not valid JSON", "it holds
 * arrays or objects nested deeper than 512 levels", "Permission denied"). */
bool vlr_load_workspace_reporting(const char* path, int* entriesNotLoaded, char** refusal);
/* Queued: writes the whole configuration to the path and makes {name, path} the current
 * workspace. False, with the current workspace unchanged, when the file cannot be written. */
bool vlr_save_workspace_to_path(const char* path, const char* name);
/* vlr_save_workspace_to_path; on failure `reason` (when not NULL) gets a new string saying why, for
 * people ("Read-only file system", "No space left on device"), else NULL. */
bool vlr_save_workspace_to_path_reporting(const char* path, const char* name, char** reason);
/* Queued: empties the graph through the history (one step; its undo brings back every node and
 * cable) and forgets the current workspace; then calls the graph-changed callback. */
void vlr_clear_graph(void);
/* Direct: copies of the current workspace's path and name; NULL when none is current. */
char* vlr_get_current_workspace_path(void);
char* vlr_get_current_workspace_name(void);

/* Queued: presets 0 = 426 x 240, 1 = 640 x 360, 2 = 854 x 480, 3 = 1280 x 720,
 * 4 = 1920 x 1080, 5 = 2560 x 1440, 6 = 3840 x 2160; other values change nothing. */
void vlr_set_resolution(int presetIndex);
/* Direct: the preset index and the output size (a source may set a size of its own). */
int vlr_get_resolution_index(void);
float vlr_get_resolution_width(void);
float vlr_get_resolution_height(void);

/* Direct: the callback the graph-editing calls call after their work (NULL: none). */
void vlr_register_graph_changed_callback(VLRGraphChangedCallback callback);
/* Direct: the one callback called whenever the output size changes, on the thread that changed
 * it (the engine thread while it runs); replaces the one registered before (NULL: none). */
void vlr_register_resolution_changed_callback(VLRResolutionChangedCallback callback);

/* ===========================================================================================
 * Strands and community
 *
 * A strand is the chain of nodes and cables connected to one node. The strand calls save it as a
 * strand file, list the saved and template strands and add a strand's nodes to the graph. The
 * community calls never wait for the network: each starts one worker thread, makes one request of
 * the community service and calls its callback exactly once on that worker (hand the result to
 * your own thread). When a required argument is NULL a community call returns at once with no
 * request and no callback. Every char* a community callback receives is a new heap string for
 * vlr_free_string; the records array is released with vlr_free_shared_strand_infos.
 * Without a configured community service (VELORAN_COMMUNITY_URL or "communityUrl" of the
 * "webServices" configuration section) the callbacks report failure at once and no host is
 * contacted.
 * ======================================================================================== */

/* One strand on disk. */
typedef struct VLRStrandInfo {
    char* id;
    char* name;
    char* imagePath; /* "" when it has no preview */
} VLRStrandInfo;

/* One strand of the community feed; no string is NULL ("" when the reply had nothing). */
typedef struct VLRSharedStrandInfo {
    char* slug;
    char* title;
    char* description;
    char* previewUrl;
    char* author;
    int upvotes;
    int downvotes;
    int score;
    int views;
    int opens;
    char* createdAt;
    char* userVote;
} VLRSharedStrandInfo;

typedef void (*VLRStrandsUpdatedCallback)(void);
/* ok 1 and the shared strand's slug (or its URL, or ""), or ok 0 and a message. */
typedef void (*VLRShareStrandCallback)(int ok, char* text);
/* ok 1 with the page's records (NULL when none), or ok 0 with NULL, 0, 0. */
typedef void (*VLRStrandFeedCallback)(int ok, VLRSharedStrandInfo* infos, int count, int totalPages);
/* ok 1 with the strand's counts and the voter's vote, or ok 0 with 0, 0, 0 and "" (revert). */
typedef void (*VLRVoteStrandCallback)(int ok, int upvotes, int downvotes, int score, char* userVote);
/* ok 1 and the shared strand's document as JSON text, or ok 0 and a message. */
typedef void (*VLRFetchSharedStrandCallback)(int ok, char* text);

/* Direct: the strands folder (ends with "/"). */
char* vlr_get_strands_directory(void);
/* Queued: saves the strand around the node as a strand file at the path; then the
 * strands-updated callback. False for an unknown node or a file that cannot be written. */
bool vlr_save_strand_from_node(const char* nodeId, const char* filePath, const char* strandName);
/* Direct: the saved strands, and the template strands. */
VLRStrandInfo* vlr_get_strands(int* outCount);
VLRStrandInfo* vlr_get_template_strands(int* outCount);
void vlr_free_strand_infos(VLRStrandInfo* infos, int count);
/* Queued: adds the strand's nodes (of a saved strand, or of a strand document given as text) to
 * the graph; returns their ids for vlr_free_string_array, NULL with a count of 0 when none was
 * added. graph-changed when nodes were added. A document given as text is treated as coming from
 * outside: its file and image sources open no local file. */
char** vlr_load_strand(const char* strandId, int* outCount);
char** vlr_load_strand_from_json(const char* json, int* outCount);
/* Queued: deletes the strand's file and preview (inside the strands folder only) and forgets it;
 * renames its file and record (NULL when renamed, else why it was refused: a heap copy for
 * vlr_free_string). Then the strands-updated callback. */
void vlr_delete_strand(const char* strandId);
char* vlr_rename_strand(const char* strandId, const char* newName);
/* Direct: the one strands-updated callback (NULL: none); called whenever the lists may have
 * changed, on the thread that changed them. */
void vlr_register_strands_updated_callback(VLRStrandsUpdatedCallback callback);

/* Community calls. vlr_share_strand serialises the node's strand on the engine thread first; with
 * no such node the callback gets ok 0 and "Failed to serialize strand" before the call returns.
 * A call still running when the engine stops calls back nothing (vlr_stop_engine_thread); a
 * callback must not stop the engine. */
void vlr_share_strand(const char* nodeId, const char* title, const char* description, const char* author,
                      const void* previewBytes, int previewLength, VLRShareStrandCallback callback);
void vlr_fetch_strand_feed(int page, int limit, const char* voterId, VLRStrandFeedCallback callback);
void vlr_vote_strand(const char* slug, const char* voterId, const char* vote, VLRVoteStrandCallback callback);
void vlr_fetch_shared_strand(const char* slug, VLRFetchSharedStrandCallback callback);
void vlr_free_shared_strand_infos(VLRSharedStrandInfo* infos, int count);
/* Direct: the community's public web pages, where a shared strand's link points (the base URL
 * followed by "/strands/" and the slug): "communityWebUrl" of the "webServices" configuration
 * section, or VELORAN_COMMUNITY_WEB_URL when that is set, without trailing slashes (a new string
 * for vlr_free_string). NULL when neither is set or the one in force is no https URL. */
char* vlr_get_community_web_url(void);

/* A reply of the web services given up for its size or its time, told in words for people
 * ("Could not load the community feed: the reply is larger than 2 MB"), for the requests whose
 * callbacks carry no message: feed pages, votes, the library's index, its thumbnails and clip
 * downloads. Called on the request's worker thread with a new heap string for vlr_free_string. */
typedef void (*VLRWebServiceNoticeCallback)(char* message);
/* Direct: the one notice callback (NULL: none). */
void vlr_register_web_service_notice_callback(VLRWebServiceNoticeCallback callback);

/* ===========================================================================================
 * Browser previews
 *
 * Small live pictures of effects and generators for the browsers, rendered by the engine every
 * tick outside the graph and shared under their ids like node frames (see "Shared textures").
 * ======================================================================================== */

/* Queued: an effect preview of the shader type, or with isSource a generator of the generator
 * source type; returns its id ("preview_1", "preview_2", ...), or NULL when the type makes no
 * effect. */
char* vlr_create_preview(int type, bool isSource);
/* Queued. */
void vlr_destroy_preview(const char* previewId);
/* Queued: also restarts the numbering at preview_1. */
void vlr_destroy_all_previews(void);
/* Direct: the graph source whose picture the effect previews show (NULL: the engine chooses:
 * the last active source with a picture, else a built-in generator). */
void vlr_set_preview_source_id(const char* sourceId);

/* ===========================================================================================
 * Recordings
 *
 * A node's picture recorded into a movie file, tick by tick, at the size the node had when the
 * recording started (a node of another size is scaled to it; frames taller than 720 lines are
 * scaled down to 720 in the file). The file is written beside its target under a temporary name
 * and takes the target's name only once it is complete.
 * ======================================================================================== */

/* Called once per stopped recording, on a thread of the recorder (or on the caller's at once):
 * whether the movie is complete, why not (NULL on success), and how many frames the recording
 * left out because its writer was behind or a frame could not be read back. The strings live only
 * during the call. */
typedef void (*VLRRecordingFinishedCallback)(const char* recordingId, bool success, const char* error,
                                             uint64_t droppedFrames);

/* Queued: starts recording the node into the movie file at the path with the codec ("h264",
 * "hevc", "prores", "prores422", "prores4444"; others fall back to "h264") at `fps` frames per
 * second. Returns the recording's id ("recording_1", ...), or NULL with the reason in *outError
 * (a new string for vlr_free_string, when outError is not NULL): an unknown node or one without a
 * picture yet, an empty path, a folder in the way, or a file that cannot be written. */
char* vlr_start_recording(const char* nodeId, const char* path, const char* codec, float fps, char** outError);
/* Queued: records another node from the next tick on; false for an unknown recording or node. */
bool vlr_set_recording_node(const char* recordingId, const char* nodeId);
/* Queued: finishes the recording's file; the callback (may be NULL) runs once, also for an unknown
 * recording (with false). */
void vlr_stop_recording(const char* recordingId, VLRRecordingFinishedCallback callback);
/* Direct: whether the recording runs (false once it was stopped). */
bool vlr_is_recording(const char* recordingId);

/* ===========================================================================================
 * Library and source controls
 *
 * The clip library: refresh its index from the library's server, list its clips with their
 * download state, and add a clip as a library source (which downloads the clip when it is not on
 * disk yet). Without a configured library (VELORAN_LIBRARY_URL or "libraryUrl" of the
 * "webServices" configuration section) a refresh fails at once and contacts no host.
 * The source controls serve the inspector's panes of file (and library), text and icon sources;
 * each works only on a node of its kind and otherwise does nothing or returns its empty result.
 * Direct unless marked queued.
 * ======================================================================================== */

typedef void (*VLRLibraryUpdatedCallback)(void);

/* One clip of the library index. */
typedef struct VLRLibraryFileInfo {
    char* id;
    char* name;
    char* category;
    char* thumbnailPath; /* where its thumbnail is (or will be) in the videos folder */
    int isDownloaded;
    int isDownloading;
    int isPaused;
    float downloadProgress; /* 0 to 1 */
} VLRLibraryFileInfo;

/* A library source's download; state 2 with no id for a node that is no library source. */
typedef struct VLRLibrarySourceState {
    int state; /* 0 not started, 1 downloading, 2 ready */
    float progress;
    bool isPaused;
    char* libraryFileId; /* heap copy for vlr_free_string; NULL without a clip */
} VLRLibrarySourceState;

typedef struct VLRFileSourceState {
    float volume;
    float speed;
    float position; /* fraction of the movie */
    float duration; /* seconds */
    int isMuted;
    int isPlaying;
    int isFileSource; /* 0: the node is no file (or library) source and every field is 0 */
    int cacheAvailable;
    int useCachedMode;
    int cachedFrameCount;
} VLRFileSourceState;

typedef struct VLRTextSourceState {
    char* text;
    int fontSize;
    int isTextSource;
    float xPosition;
    float yPosition;
    int fontIndex;
    int fontCount;
    char** fontNames; /* fontCount names; NULL when 0. Free the strings and the array. */
} VLRTextSourceState;

typedef struct VLRIconSourceState {
    int isIconSource;
    int selectedIndex;
    int iconCount;
    char** iconNames; /* iconCount entries each; NULL when 0; release with vlr_free_icon_source_state */
    char** iconPaths; /* absolute paths */
    char** iconCategories;
} VLRIconSourceState;

/* Starts a worker that refreshes the index and then calls the library-updated callback (on that
 * worker), whatever the outcome, unless the engine stops first; returns at once. */
void vlr_refresh_library(void);
/* Whether a clip library is configured (VELORAN_LIBRARY_URL or "libraryUrl", an https URL): without
 * one the library tab says so instead of showing an empty library. */
bool vlr_is_library_configured(void);
void vlr_register_library_updated_callback(VLRLibraryUpdatedCallback callback);
/* The clips of the index in ascending id order. */
VLRLibraryFileInfo* vlr_get_library_files(int* outCount);
void vlr_free_library_file_infos(VLRLibraryFileInfo* infos, int count);
/* Queued: a library source for the clip; its id, or NULL for a clip the index does not hold.
 * graph-changed. */
char* vlr_add_library_video_source(const char* libraryFileId);
VLRLibrarySourceState vlr_get_library_source_state(const char* sourceId);

/* Direct, without the engine-state lock (a long engine job does not delay it): the state as the
 * engine thread last left it. The file source's setters are queued. */
VLRFileSourceState vlr_get_file_source_state(const char* sourceId);
void vlr_set_file_source_volume(const char* sourceId, float volume);
void vlr_set_file_source_speed(const char* sourceId, float speed);
void vlr_set_file_source_position(const char* sourceId, float position);
void vlr_set_file_source_muted(const char* sourceId, int muted);
void vlr_set_file_source_playing(const char* sourceId, int playing);
void vlr_set_file_source_cached_mode(const char* sourceId, int useCache);

/* Plain text sources (not typewriter or scrolling text). */
VLRTextSourceState vlr_get_text_source_state(const char* sourceId);
void vlr_set_text_source_text(const char* sourceId, const char* text);
void vlr_set_text_source_font_size(const char* sourceId, int size);
/* An index outside the editor fonts changes nothing. */
void vlr_set_text_source_font_index(const char* sourceId, int index);
void vlr_set_text_source_position(const char* sourceId, float x, float y);
/* Centres the text in the source's frame (on the engine thread, which draws it). */
void vlr_refresh_text_source(const char* sourceId);

VLRIconSourceState vlr_get_icon_source_state(const char* sourceId);
void vlr_free_icon_source_state(VLRIconSourceState* state);
/* Queued: the catalogue's icon at the index; an index outside it changes nothing. */
void vlr_set_icon_source_icon(const char* sourceId, int index);

/* ===========================================================================================
 * Audio analysis
 * ======================================================================================== */

/* The audio inputs, the live analysis of the current one, tempo and the sample-track player.
 * Queued: vlr_toggle_audio_source, vlr_set_bpm_mode, vlr_set_bpm_value, vlr_tap_bpm,
 * vlr_select_sample_track. Every other call is direct. Setters do nothing without a current
 * source, and the file calls unless the current source is the sample track.
 *
 * Enumerations: BpmMode 0 auto, 1 manual, 2 link; SmoothingMode 0 exponential, 1 movingAverage,
 * 2 none, 3 peakHold; AudioSourceType 0 microphone, 1 file, 2 system. */

typedef struct VLRAudioSourceInfo {
    char* id;   /* "file-audio-source", "system-audio-source" or "mic-" and the device number */
    char* name; /* "Sample Track", "System Audio" or the device's name */
    int32_t sourceType;
} VLRAudioSourceInfo;

typedef struct VLRAudioTrackInfo {
    char* name;
    char* path;
    int32_t bpm;
    int32_t index;
} VLRAudioTrackInfo;

typedef struct VLRFileAudioState {
    float volume;
    bool isPaused;
    float playbackPosition; /* 0..1 of the track */
    float totalDuration;    /* seconds */
    bool isFileSource;      /* false: every other field is 0 */
    int32_t selectedTrackIndex;
} VLRFileAudioState;

typedef struct VLRExtendedAudioAnalysisSnapshot {
    float rms; /* "Loudness" */
    float lows;
    float mids;
    float highs;
    float bpm;
    float beatPulse;
    int32_t bpmMode;
    bool bpmLocked;
    float bpmNudge;
    bool bpmEnabled;
    int32_t smoothingMode;
    float frequencyRelease;
    float frequencyScale;
    float loudnessRelease;
    float loudnessScale;
    uint32_t beatCount;
    bool audioActive;
    int32_t audioSourceType;
    float melSpectrum[13];
    int32_t melSpectrumCount;
    float waveform[256];
    int32_t waveformCount;
} VLRExtendedAudioAnalysisSnapshot;

/* Whether the current source runs (false without one). */
bool vlr_get_audio_enabled(void);
/* The current source's tempo (120 without one). */
float vlr_get_bpm(void);
/* Every source in byte-wise order of id; NULL when there are none. */
VLRAudioSourceInfo* vlr_get_audio_sources(int* outCount);
void vlr_free_audio_source_infos(VLRAudioSourceInfo* infos, int count);
/* Stops the current source and starts the one with that id (the current one again: restarts it). */
void vlr_select_audio_source(const char* id);
/* The current source's analysis; all zero without one. */
VLRExtendedAudioAnalysisSnapshot vlr_get_audio_analysis(void);
VLRAudioTrackInfo* vlr_get_sample_tracks(int* outCount);
void vlr_free_audio_track_infos(VLRAudioTrackInfo* infos, int count);
VLRFileAudioState vlr_get_file_audio_state(void);
/* The current source's id (release with vlr_free_string); NULL without one. */
char* vlr_get_current_audio_source_id(void);
void vlr_toggle_audio_source(void);
void vlr_set_bpm_mode(int mode);
void vlr_set_bpm_locked(bool locked);
/* Sets the tempo keeping the beat phase; a tempo not above 0 or not finite is ignored. */
void vlr_set_bpm_value(float bpm);
/* "BPM Nudge" becomes clamp(value + delta, -1, 1). */
void vlr_nudge_bpm(float delta);
/* One tap of the tap-tempo counter; its tempo becomes the current source's, keeping the phase. */
void vlr_tap_bpm(void);
void vlr_set_bpm_enabled(bool enabled);
void vlr_set_audio_smoothing_mode(int mode);
void vlr_set_frequency_release(float value);
void vlr_set_frequency_scale(float value);
void vlr_set_loudness_release(float value);
void vlr_set_loudness_scale(float value);
/* Out-of-range indexes are ignored. */
void vlr_select_sample_track(int index);
void vlr_set_file_audio_volume(float volume);
void vlr_toggle_file_audio_pause(void);
void vlr_set_file_audio_position(float fraction);

/* ===========================================================================================
 * MIDI
 * ======================================================================================== */

/* Learning binds a parameter to the next control change, note, pitch bend or other message that
 * reaches any MIDI input; the binding is stored in the parameter (midiDescriptor) and in the
 * configuration. A MIDI descriptor names one control:
 * "<port number>:<port name>:<status>:<channel>:<control>:$" (decimal numbers). */

/* One MIDI input port (its name may hold ":"). */
typedef struct VLRMidiInputInfo {
    char* name;
    int32_t port;
    int32_t isOpen;
} VLRMidiInputInfo;

/* One binding; paramName and ownerName are "Unknown" when the parameter no longer exists. */
typedef struct VLRMidiAssignmentInfo {
    char* paramId;
    char* paramName;
    char* ownerName;
    char* midiDescriptor;
} VLRMidiAssignmentInfo;

/* Called for every binding the engine makes (learned, or restored when a configuration, workspace
 * or strand loads), on the engine thread. Both strings are valid only during the call. */
typedef void (*VLRMidiLearnedCallback)(const char* paramId, const char* midiDescriptor);

/* Queued: the parameter waits for the next MIDI message; its binding is dropped at once. An
 * unknown id does nothing. */
void vlr_begin_midi_learning(const char* paramId);
/* Queued: no parameter waits any more. */
void vlr_stop_midi_learning(void);
/* Queued: drops the parameter's binding (another parameter that learned the same control since
 * keeps it) and empties its midiDescriptor. */
void vlr_remove_midi_binding(const char* paramId);
/* Direct: replaces the learned callback; NULL silences it. */
void vlr_register_midi_learned_callback(VLRMidiLearnedCallback callback);
/* Queued: the MIDI input ports in opening order (none before the engine's first tick). */
VLRMidiInputInfo* vlr_get_midi_inputs(int* outCount);
void vlr_free_midi_input_infos(VLRMidiInputInfo* infos, int count);
/* Queued: every binding in ascending parameter-id order. */
VLRMidiAssignmentInfo* vlr_get_midi_assignments(int* outCount);
void vlr_free_midi_assignment_infos(VLRMidiAssignmentInfo* infos, int count);

/* MIDI smoothing: MIDI values glide to their parameters over a duration instead of jumping. Off by
 * default, 80 ms. The getters are direct; the setters are queued and save nothing themselves (the
 * autosave writes the "midiSmoothing" section). */
bool vlr_get_midi_smoothing_enabled(void);
void vlr_set_midi_smoothing_enabled(bool enabled);
float vlr_get_midi_smoothing_duration_ms(void);
/* Kept within 0 to 4000; a value that is not a finite number is ignored. */
void vlr_set_midi_smoothing_duration_ms(float ms);

#ifdef __cplusplus
}
#endif

#endif /* VELORAN_BRIDGE_H */
