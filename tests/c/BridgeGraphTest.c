/* The graph calls of the bridge driven end to end from C, the way a front end uses them: the engine
 * runs its own thread and every queued call goes through it. Each part prints its failures and the
 * program exits non-zero when any check failed. */
#define _XOPEN_SOURCE 700

#include <dirent.h>
#include <ftw.h>
#include <math.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "engine/runtime/bridge/veloran_bridge.h"
#include "tests/c/ServiceFixture.h"

/* The kinds the program adds, by their numbers in the engine's tables: effect kinds (shader
 * types) and a generator offered as a source (shader source type). */
enum {
    /* The effects catalogue lists this kind under the id "7", the number as text, and testPreviews
       passes it as a bare 7. */
    ShaderTypeFeedback = 7,
    /* The program does not add this kind itself: it is the type expected of the node that
       vlr_create_blend_between makes. */
    ShaderTypeBlend = 80,
    ShaderTypeWithoutKind = 51, /* a type no kind has */
    /* The same generator has two numbers: 91 makes it an effect node through vlr_add_shader, 39
       makes it a source through vlr_add_shader_video_source. The two tables are separate, so one
       number cannot stand in for the other. testRecords checks that 91 is absent from the effects
       catalogue. */
    ShaderTypeIsoFract = 91,
    SourceTypeIsoFract = 39,
};

/* Plain ints are enough because CHECK is used on the main thread alone. The callbacks and the
   helper thread below store values or count calls and leave the checking to the tests. */
static int failures = 0;
static int checks = 0;

/* A macro, so that the text of the condition and the line of the caller reach the message. The
   comparison with 0 lets pointers, bools and ints all pass as an int. It expands to one
   expression, which is why it can stand as the unbraced body of an if with an else. */
#define CHECK(condition) check((condition) != 0, #condition, __FILE__, __LINE__)

/* A failed check is printed and counted but does not end the test. Code after a CHECK on a pointer
   therefore still runs with NULL, and has to guard itself before it reads through that pointer. */
static void check(int condition, const char* what, const char* file, int line) {
    ++checks;
    if (!condition) {
        fprintf(stderr, "%s:%d: failed: %s\n", file, line, what);
        ++failures;
    }
}

/* The tolerance is absolute, 0.0001: 0.00005 and 0 count as equal, so it cannot tell very small
   values apart. A NaN on either side gives false. */
static int near(float a, float b) { return fabsf(a - b) < 1e-4f; }

/* NULL on either side gives 0, even when both are NULL. So !same(a, b) also holds for a missing
   string, and a test that two ids differ needs its own check that they exist. */
static int same(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }

/* tv_nsec must stay below one thousand million, so whole seconds are split off: 1500 ms becomes 1
   s and 500000000 ns. A signal may end the sleep early; the result is not looked at, and the
   waiting loops simply poll again. */
static void sleepMs(long ms) {
    struct timespec wait;
    wait.tv_sec = ms / 1000;
    wait.tv_nsec = (ms % 1000) * 1000000L;
    nanosleep(&wait, NULL);
}

/* ------------------------------------------------------------------------------------------ */
/* Fixture: private folders, the engine on its own thread, counted callbacks                   */

static char root[256];
/* Larger than root, so that "/tmp" fits behind the longest path root can hold. TMPDIR is set to
   this same folder, which is where testWorkspaces looks for left-over load files. */
static char tmpFolder[300];

/* Must run before vlr_initialize, so that whatever reads these variables finds the private
   folders. Within it the order matters too: the caller's TMPDIR, HOME and XDG_CACHE_HOME are read
   first, because the loop over subs overwrites them. */
static void isolateFolders(void) {
    static const char* subs[] = {"home", "data", "config", "cache", "tmp", "runtime"};
    /* Paired with subs by position: the folder made from subs[i] becomes the value of vars[i], so
       an entry added to one array needs its partner at the same place in the other. */
    static const char* vars[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "TMPDIR", "XDG_RUNTIME_DIR"};
    char path[320];
    size_t i;
    const char* base = getenv("TMPDIR");
    const char* previews = getenv("VELORAN_TEST_PREVIEWS");
    /* mkdtemp needs the six X at the very end. A base folder too long for root would have them cut
       off by snprintf; mkdtemp then fails and the program ends with 2 before anything is set. */
    snprintf(root, sizeof root, "%s/veloran-c-XXXXXX", base && *base ? base : "/tmp");
    if (!mkdtemp(root)) {
        perror("mkdtemp");
        exit(2);
    }
    /* Mesa's compiled programs stay in the user's cache, as for the other tests. */
    if (!getenv("MESA_SHADER_CACHE_DIR")) {
        /* Has to happen before HOME and XDG_CACHE_HOME are redirected. Taken afterwards, the path
           would lie inside root, start empty on each run and be deleted by removeFolders. */
        const char* cache = getenv("XDG_CACHE_HOME");
        const char* home = getenv("HOME");
        if (cache && *cache)
            setenv("MESA_SHADER_CACHE_DIR", cache, 1);
        else if (home && *home) {
            /* Without XDG_CACHE_HOME the XDG base directory rules place the user's cache in .cache
               under the home folder. */
            snprintf(path, sizeof path, "%s/.cache", home);
            setenv("MESA_SHADER_CACHE_DIR", path, 1);
        }
    }
    /* setenv copies its value, so the one path buffer can be reused on every round. Mode 0700
       keeps the folders private to the user, as XDG_RUNTIME_DIR is required to be. */
    for (i = 0; i < sizeof subs / sizeof subs[0]; ++i) {
        snprintf(path, sizeof path, "%s/%s", root, subs[i]);
        mkdir(path, 0700);
        setenv(vars[i], path, 1);
    }
    snprintf(tmpFolder, sizeof tmpFolder, "%s/tmp", root);
    /* The catalogue previews' cache the run's tests share, when the run names one. */
    if (previews && previews[0] == '/') {
        /* Only an absolute path gets here. The same text is the target of the symbolic link made
           below, and a relative target would be looked up from the link's own folder instead of
           the working folder. */
        char* slash;
        snprintf(path, sizeof path, "%s", previews);
        slash = strrchr(path, '/');
        /* Makes the parent first, one level only: for /a/b/previews this creates /a/b, and /a must
           exist already. With /previews the only slash is the first character, and cutting there
           would leave an empty path, so that case is skipped. */
        if (slash && slash != path) {
            *slash = '\0';
            mkdir(path, 0700);
        }
        /* The folder usually outlives a run, so mkdir failing because it exists is expected and
           its result is ignored. */
        mkdir(previews, 0700);
        snprintf(path, sizeof path, "%s/cache/veloran", root);
        mkdir(path, 0700);
        snprintf(path, sizeof path, "%s/cache/veloran/previews", root);
        /* A failed link is reported but not fatal: the tests then go on without the shared folder. */
        if (symlink(previews, path) != 0) perror("symlink");
    }
}

static int removeEntry(const char* path, const struct stat* info, int kind, struct FTW* where) {
    (void)info;
    (void)kind;
    (void)where;
    /* remove() handles files and empty folders alike. A non-zero result is passed on and makes
       nftw stop the walk there. */
    return remove(path);
}

/* FTW_DEPTH visits the contents before their folder, since only an empty folder can be removed.
   FTW_PHYS does not follow symbolic links, so the previews link goes while the shared folder
   behind it keeps its files. Up to 16 folders are held open at a time. */
static void removeFolders(void) { nftw(root, removeEntry, 16, FTW_DEPTH | FTW_PHYS); }

/* Tests take a copy of this count, make a call and compare straight away without waiting. They
   therefore rely on the callback having run by the time the call returns. */
static int graphChanges = 0;
static void onGraphChanged(void) { ++graphChanges; }

/* Two counters for two callbacks, so that testResolution can tell whether registering the second
   one replaces the first or adds to it. */
static int firstResolutionCalls = 0;
static int secondResolutionCalls = 0;
static void onFirstResolution(void) { ++firstResolutionCalls; }
static void onSecondResolution(void) { ++secondResolutionCalls; }

/* ------------------------------------------------------------------------------------------ */
/* Helpers over the records                                                                   */

static int shaderCount(void) {
    /* Starts at -1, so that a call which leaves the count untouched is not taken for an empty
       graph. Sources are not counted here: vlr_get_video_sources lists them separately. */
    int count = -1;
    VLRConnectableInfo* shaders = vlr_get_shaders(&count);
    vlr_free_connectable_infos(shaders, count);
    return count;
}

/* Copies the record of the shader with the id; returns 0 when it is not listed. */
static int findShader(const char* id, VLRConnectableInfo* out) {
    int count = 0, i, found = 0;
    VLRConnectableInfo* shaders = vlr_get_shaders(&count);
    for (i = 0; i < count; ++i) {
        if (same(shaders[i].id, id)) {
            *out = shaders[i];
            /* These strings belong to the array released below, so the copy must not keep pointers
               to them. Numbers and positions stay usable. When the id is not listed, out is left
               unwritten, which is why callers read it only behind a successful result. */
            out->id = NULL;
            out->name = NULL;
            found = 1;
        }
    }
    vlr_free_connectable_infos(shaders, count);
    return found;
}

/* Each comparison adds 0 or 1. Counting by type lets tests find nodes whose ids they do not hold,
   such as pasted copies or nodes loaded from a file. */
static int countShadersOfType(int type) {
    int count = 0, i, n = 0;
    VLRConnectableInfo* shaders = vlr_get_shaders(&count);
    for (i = 0; i < count; ++i) n += shaders[i].shaderTypeRaw == type;
    vlr_free_connectable_infos(shaders, count);
    return n;
}

/* The id of the node's parameter with the name (a new string), or NULL. */
static char* parameterId(const char* nodeId, const char* name) {
    int count = 0, i;
    char* id = NULL;
    VLRParameterInfo* list = vlr_get_parameters(nodeId, &count);
    /* The first match ends the search. The id is duplicated because the list is released right
       after, and the copy comes from strdup, so callers release it with free and not with
       vlr_free_string. */
    for (i = 0; i < count && !id; ++i)
        if (same(list[i].name, name)) id = strdup(list[i].id);
    vlr_free_parameter_infos(list, count);
    return id;
}

/* Copies the record of the parameter (strings dropped); returns 0 when it is not listed. */
static int readParameter(const char* nodeId, const char* paramId, VLRParameterInfo* out) {
    int count = 0, i, found = 0;
    VLRParameterInfo* list = vlr_get_parameters(nodeId, &count);
    for (i = 0; i < count; ++i) {
        if (!same(list[i].id, paramId)) continue;
        *out = list[i];
        /* All pointers are dropped because the list that owns them is released below; only the
           numeric fields are good afterwards. A test that needs a text, as testParameters does for
           stringValue, has to read it from the list itself. */
        out->id = out->name = out->stringValue = out->driverName = out->midiDescriptor = NULL;
        out->options = NULL;
        found = 1;
    }
    vlr_free_parameter_infos(list, count);
    return found;
}

/* A cable counts only when both ends, the type and both slots agree; its own id is not compared.
   Cables that start at a source are expected with type 1, those that start at an effect node with
   type 0. */
static int hasConnection(const char* startId, const char* endId, int type, int outputSlot, int inputSlot) {
    int count = 0, i, found = 0;
    VLRConnectionInfo* cables = vlr_get_connections(&count);
    for (i = 0; i < count; ++i)
        found |= same(cables[i].startId, startId) && same(cables[i].endId, endId) &&
                 cables[i].connectionType == type && cables[i].outputSlot == outputSlot &&
                 cables[i].inputSlot == inputSlot;
    vlr_free_connection_infos(cables, count);
    return found;
}

static int connectionCount(void) {
    int count = -1;
    VLRConnectionInfo* cables = vlr_get_connections(&count);
    vlr_free_connection_infos(cables, count);
    return count;
}

/* Counts by the start of the name only. A folder that cannot be opened counts as 0, the same as
   one with no such files. */
static int filesStartingWith(const char* folder, const char* prefix) {
    int n = 0;
    struct dirent* entry;
    DIR* dir = opendir(folder);
    if (!dir) return 0;
    while ((entry = readdir(dir)) != NULL) n += strncmp(entry->d_name, prefix, strlen(prefix)) == 0;
    closedir(dir);
    return n;
}

/* Replaces the whole content and adds no newline, so an empty text gives a file of zero bytes,
   which the empty.json case needs. If the file cannot be opened, nothing is written and nothing is
   reported. */
static void writeFile(const char* path, const char* text) {
    FILE* file = fopen(path, "wb");
    if (!file) return;
    fputs(text, file);
    fclose(file);
}

/* Brings the nodes to zero but not the rest of the process. The clear is itself a step of the
   history, it forgets the current workspace, and the counters here run on, so tests compare them
   with a copy taken beforehand. */
static void emptyGraph(void) {
    vlr_clear_graph();
    CHECK(shaderCount() == 0);
}

/* ------------------------------------------------------------------------------------------ */
/* Graph editing                                                                              */

static void testUnbuildableTypes(void) {
    static const int types[] = {0, 51, 65, 70, 130, 145, 184, 1000, -1};
    size_t i;
    for (i = 0; i < sizeof types / sizeof types[0]; ++i) {
        /* Taken afresh for each type, because even an add that builds nothing calls the callback
           once. */
        int before = graphChanges;
        char* id = vlr_add_shader(types[i]);
        CHECK(id == NULL);
        vlr_free_string(id);
        CHECK(graphChanges == before + 1);
        /* the step is recorded; its undo does nothing */
        CHECK(vlr_can_undo());
        /* A newly recorded step leaves nothing to redo. */
        CHECK(!vlr_can_redo());
    }
    /* Holds only because the graph was empty on entry. This test does not call emptyGraph and
       depends on main running it before the tests that add nodes. */
    CHECK(shaderCount() == 0);
    vlr_undo();
    /* One of the nine recorded steps has moved to the redo side, though it had no node to take
       away. */
    CHECK(vlr_can_redo());
    CHECK(shaderCount() == 0);
}

static void testNullArguments(void) {
    /* NULL is treated differently from an unknown id. Here the count must not move at all, while
       testEditing and testBlend expect one callback when an id is given but names nothing. */
    int before = graphChanges;
    CHECK(vlr_create_blend_between(NULL, "x") == NULL);
    CHECK(vlr_replace_shader(NULL, ShaderTypeFeedback) == NULL);
    CHECK(vlr_make_connection("x", NULL, 0, 0, 0) == NULL);
    vlr_remove_connectable(NULL);
    vlr_remove_shader(NULL);
    vlr_remove_connection(NULL);
    CHECK(!vlr_get_connectable_flag(NULL));
    CHECK(!vlr_get_shader_flag(NULL));
    CHECK(graphChanges == before); /* no work, no callback */
}

/* The Bounce reset touches a Bounce node only; NULL and unknown ids do nothing. The node's
   moving copy is checked from the engine's side by the effect tests. */
static void testBounceReset(void) {
    char *bounce, *circle;
    VLRConnectableInfo node;
    int before;
    emptyGraph();
    bounce = vlr_add_shader(58);
    circle = vlr_add_shader(59);
    CHECK(bounce != NULL && circle != NULL);
    /* Copied after the two adds, which call the callback themselves. */
    before = graphChanges;
    vlr_reset_bounce_position(NULL);
    vlr_reset_bounce_position("no-such-node");
    vlr_reset_bounce_position(circle);
    vlr_reset_bounce_position(bounce);
    CHECK(graphChanges == before); /* not a change of the graph */
    CHECK(shaderCount() == 2);
    CHECK(findShader(bounce, &node) && node.shaderTypeRaw == 58 && node.inputCount == 1);
    CHECK(findShader(circle, &node) && node.shaderTypeRaw == 59);
    vlr_free_string(bounce);
    vlr_free_string(circle);
    emptyGraph();
}

static void testBlend(const char* sourceId, const char* shaderId) {
    int before = graphChanges;
    int shadersBefore = shaderCount();
    char* blend = vlr_create_blend_between(sourceId, shaderId);
    CHECK(graphChanges == before + 1);
    CHECK(blend != NULL);
    if (blend) {
        /* a Blend node with the source's cable (type 1) in input 0 and the shader's (type 0) in 1 */
        VLRConnectableInfo info;
        CHECK(findShader(blend, &info) && info.shaderTypeRaw == ShaderTypeBlend);
        CHECK(hasConnection(sourceId, blend, 1, 0, 0));
        CHECK(hasConnection(shaderId, blend, 0, 0, 1));
        /* The call tells the front end once but takes three undos to reverse, in keeping with the
           one node and two cables it made. With a single undo the comparison below would not be a
           full return to the earlier graph. */
        vlr_undo();
        vlr_undo();
        vlr_undo();
        CHECK(shaderCount() == shadersBefore);
    }
    vlr_free_string(blend);

    before = graphChanges;
    CHECK(vlr_create_blend_between(sourceId, "no-such-node") == NULL);
    /* An unknown id still costs one callback although no node is made, unlike the NULL id in
       testNullArguments. */
    CHECK(graphChanges == before + 1);
    CHECK(shaderCount() == shadersBefore);
}

/* An effect spliced into a cable in one step takes the cable over: the start into its input 0,
   its output 0 into the cable's input; an unknown cable changes nothing. */
static void testSplice(const char* sourceId, const char* shaderId) {
    /* Input 1 is chosen on purpose for the trace: the cable source 0 to shader 1 must become
       source 0 to spliced 0 and spliced 0 to shader 1. With input 0 throughout, a splice that lost
       the input number would look right. */
    char* cable = vlr_make_connection(sourceId, shaderId, 1, 0, 1);
    /* Counted after the cable exists. The splice removes that one cable and adds two, so the graph
       gains one node and one cable. */
    int shadersBefore = shaderCount(), connectionsBefore = connectionCount();
    char* spliced;
    VLRConnectableInfo info;
    CHECK(cable != NULL);
    spliced = cable ? vlr_insert_shader_into_connection(ShaderTypeFeedback, cable, 40, 50) : NULL;
    CHECK(spliced != NULL);
    if (spliced) {
        CHECK(findShader(spliced, &info) && info.shaderTypeRaw == ShaderTypeFeedback && near(info.posX, 40) && near(info.posY, 50));
        CHECK(hasConnection(sourceId, spliced, 1, 0, 0));
        CHECK(hasConnection(spliced, shaderId, 0, 0, 1));
        CHECK(!hasConnection(sourceId, shaderId, 1, 0, 1));
        CHECK(shaderCount() == shadersBefore + 1 && connectionCount() == connectionsBefore + 1);
        /* Its two cables go with it, which leaves no cable in the graph. testEditing relies on
           that when it later expects a count of 0 after removing its own cable. */
        vlr_remove_connectable(spliced);
    }
    CHECK(vlr_insert_shader_into_connection(ShaderTypeFeedback, "no-such-cable", 0, 0) == NULL);
    CHECK(vlr_insert_shader_into_connection(ShaderTypeFeedback, NULL, 0, 0) == NULL);
    CHECK(shaderCount() == shadersBefore);
    vlr_free_string(spliced);
    vlr_free_string(cable);
}

static void testEditing(void) {
    /* These strings are ids owned by the test and released at the end. They do not depend on the
       nodes they name, so they can still be compared after a node was replaced, removed or
       cleared. */
    char *feedback, *fractal, *generator, *text, *cable, *replaced, *same1;
    VLRConnectableInfo info;
    int count = 0, before;

    emptyGraph();
    feedback = vlr_add_shader(ShaderTypeFeedback);
    fractal = vlr_add_shader(ShaderTypeIsoFract);
    generator = vlr_add_shader_video_source(SourceTypeIsoFract);
    text = vlr_add_text_video_source(NULL);
    CHECK(feedback && fractal && generator && text);
    CHECK(findShader(feedback, &info) && info.shaderTypeRaw == ShaderTypeFeedback && info.connectableType == 1);
    CHECK(near(info.posX, 0.0f) && near(info.posY, 0.0f));

    /* Both helpers put the graph back as they found it, apart from the history, so the cable
       checks after them can use exact counts. */
    testBlend(generator, feedback);
    testSplice(generator, feedback);

    /* cables, their removal and its undo */
    cable = vlr_make_connection(generator, feedback, 1, 0, 0);
    CHECK(cable != NULL);
    CHECK(hasConnection(generator, feedback, 1, 0, 0));
    vlr_remove_connection(cable);
    CHECK(connectionCount() == 0);
    vlr_undo();
    CHECK(hasConnection(generator, feedback, 1, 0, 0));
    vlr_free_string(cable);
    CHECK(vlr_make_connection(generator, "unknown", 1, 0, 0) == NULL);

    /* flags and selection */
    vlr_set_shader_flag(text, true);
    /* The shader flag does not take on a text source and reads back false, while the connectable
       flag set next works on the same id. */
    CHECK(!vlr_get_shader_flag(text));
    vlr_set_connectable_flag(text, false);
    CHECK(!vlr_get_connectable_flag(text));
    vlr_set_connectable_flag(text, true);
    CHECK(vlr_get_connectable_flag(text));
    vlr_set_shader_flag(feedback, true);
    CHECK(vlr_get_shader_flag(feedback));
    vlr_set_shader_flag(feedback, false);
    vlr_set_selected_connectable(fractal);
    {
        /* The id comes as a new string on each call and has to be released. With nothing selected
           the call gives NULL, as checked after the selection is cleared. */
        char* selected = vlr_get_selected_connectable_id();
        CHECK(same(selected, fractal));
        vlr_free_string(selected);
    }
    vlr_set_selected_connectable("unknown");
    vlr_clear_selected_connectable();
    CHECK(vlr_get_selected_connectable_id() == NULL);
    vlr_set_clear_on_disconnect(true);
    /* There is no result to check: the call only has to return, for a Feedback node and for a node
       of another kind. */
    vlr_clear_feedback_buffer(feedback);
    vlr_clear_feedback_buffer(fractal);

    /* positions are stored as given */
    vlr_set_connectable_position(fractal, -5.0f, 20000.0f);
    CHECK(findShader(fractal, &info) && near(info.posX, -5.0f) && near(info.posY, 20000.0f));

    /* replacing: a new node takes the cables; an unbuildable type leaves the node */
    replaced = vlr_replace_shader(feedback, ShaderTypeWithoutKind);
    CHECK(replaced == NULL);
    /* The failed replacement must leave the old node under its old id, since the next call
       replaces that same node. */
    CHECK(findShader(feedback, &info));
    replaced = vlr_replace_shader(feedback, ShaderTypeIsoFract);
    CHECK(replaced != NULL && !same(replaced, feedback));
    CHECK(!findShader(feedback, &info));
    CHECK(hasConnection(generator, replaced, 1, 0, 0));
    /* A generator keeps its id when its kind changes, whereas a replaced effect node gets a new
       one. The cable recorded under the old id must therefore still match. A text source cannot be
       replaced this way and gives NULL. */
    same1 = vlr_replace_video_source(generator, 11);
    CHECK(same(same1, generator));
    CHECK(hasConnection(generator, replaced, 1, 0, 0));
    CHECK(vlr_replace_video_source(text, 11) == NULL);
    vlr_free_string(same1);

    /* removal of an unknown id still tells the front end; removal takes the cables along */
    before = graphChanges;
    vlr_remove_connectable("unknown");
    CHECK(graphChanges == before + 1);
    /* Removing the node removes the generator's cable too, and one undo must bring back both under
       the ids they had: hasConnection compares the ids held from before. */
    vlr_remove_connectable(replaced);
    CHECK(connectionCount() == 0);
    vlr_undo();
    CHECK(hasConnection(generator, replaced, 1, 0, 0));

    /* the clear is one step of the history, and its undo puts nodes and cables back */
    vlr_clear_graph();
    CHECK(shaderCount() == 0 && connectionCount() == 0);
    /* An empty list comes as NULL with a count of 0, not as an array without entries. */
    CHECK(vlr_get_video_sources(&count) == NULL && count == 0);
    vlr_undo();
    /* The two are fractal and replaced. The generator and the text are back as well but are
       sources, which this count leaves out. */
    CHECK(shaderCount() == 2);
    CHECK(hasConnection(generator, replaced, 1, 0, 0));
    {
        /* the restored node's parameters are reachable by their ids again */
        VLRParameterInfo p;
        char* beta = parameterId(replaced, "beta");
        vlr_set_parameter_value(beta, 0.375f);
        CHECK(beta && readParameter(replaced, beta, &p) && near(p.value, 0.375f));
        free(beta);
    }

    /* undo with an empty history still calls the callback once */
    while (vlr_can_undo()) vlr_undo();
    /* The copy is taken after the loop has emptied the history, as each of those undos may move
       the count. */
    before = graphChanges;
    vlr_undo();
    CHECK(graphChanges == before + 1);

    vlr_free_string(feedback);
    vlr_free_string(fractal);
    vlr_free_string(generator);
    vlr_free_string(text);
    vlr_free_string(replaced);
}

static void testCopyAndPaste(void) {
    const char* ids[3];
    char *shader, **pasted, **again;
    int count = -1, i, before;
    VLRConnectableInfo info;

    emptyGraph();
    /* nothing copied yet: NULL, a count of 0 and still the callback */
    before = graphChanges;
    /* count starts at -1, so the 0 shows that it was written. The check holds only while nothing
       has been copied earlier in the process, so a test that copies must not be placed before this
       one. */
    CHECK(vlr_paste_connectables(&count) == NULL && count == 0);
    CHECK(graphChanges == before + 1);
    /* the count pointer may be NULL */
    CHECK(vlr_paste_connectables(NULL) == NULL);

    shader = vlr_add_shader(ShaderTypeIsoFract);
    vlr_set_connectable_position(shader, 100.0f, 200.0f);
    /* Three entries go in but one node can be pasted: the unknown id and the NULL are skipped
       without spoiling the rest of the list. */
    ids[0] = "unknown";
    ids[1] = NULL;
    ids[2] = shader;
    vlr_copy_connectables(ids, 3);

    pasted = vlr_paste_connectables(&count);
    CHECK(pasted != NULL && count == 1);
    again = vlr_paste_connectables(NULL); /* the mended fault: no count pointer needed */
    CHECK(again != NULL);
    if (pasted && again) {
        CHECK(!same(pasted[0], shader) && !same(again[0], pasted[0]));
        /* Copies land 40 to the right and 40 down from the copied position: 100, 200 becomes 140,
           240. The second paste lands on the same spot, so the offset does not add up from paste
           to paste. */
        CHECK(findShader(pasted[0], &info) && near(info.posX, 140.0f) && near(info.posY, 240.0f));
        CHECK(findShader(again[0], &info) && near(info.posX, 140.0f) && near(info.posY, 240.0f));
    }
    CHECK(findShader(shader, &info) && near(info.posX, 100.0f) && near(info.posY, 200.0f));
    /* The original and one copy from each of the two pastes. */
    CHECK(countShadersOfType(ShaderTypeIsoFract) == 3);
    vlr_free_string_array(pasted, count);
    /* No count was asked for with this array, so the 1 is known only from the copy having held one
       node. */
    vlr_free_string_array(again, 1);

    /* copying only unknown ids keeps the clipboard */
    ids[0] = "unknown";
    vlr_copy_connectables(ids, 1);
    pasted = vlr_paste_connectables(&count);
    /* The paste still yields the one node copied earlier, because a copy that finds no node leaves
       the earlier content alone. */
    CHECK(count == 1);
    vlr_free_string_array(pasted, count);
    for (i = 0; i < 2; ++i) vlr_free_string_array(NULL, i);
    vlr_free_string(shader);
}

/* ------------------------------------------------------------------------------------------ */
/* Records                                                                                    */

static void testRecords(void) {
    char *shader, *generator, *text, *cable;
    int count = -1, i, index35 = -1, index49 = -1;
    VLRConnectableInfo* shaders;
    VLRVideoSourceInfo* sources;
    VLRConnectionInfo* cables;
    VLRParameterInfo* parameters;
    VLRAvailableShaderInfo* effects;
    VLRAvailableShaderInfo* generators;
    VLRAvailableNonShaderSourceInfo* plain;
    VLROptionalShaderInfo* optional;
    VLRAudioDriverOption* drivers;

    emptyGraph();
    shader = vlr_add_shader(ShaderTypeFeedback);
    generator = vlr_add_shader_video_source(SourceTypeIsoFract);
    text = vlr_add_text_video_source("Hello");
    cable = vlr_make_connection(generator, shader, 1, 0, 0);

    shaders = vlr_get_shaders(&count);
    CHECK(count == 1 && shaders && same(shaders[0].name, "Feedback") && shaders[0].inputCount == 1);
    vlr_free_connectable_infos(shaders, count);
    shaders = vlr_get_shaders(NULL); /* a NULL count pointer is allowed */
    CHECK(shaders != NULL);
    /* As no count came back, the 1 rests on the check above that the graph holds one shader. */
    vlr_free_connectable_infos(shaders, 1);

    sources = vlr_get_video_sources(&count);
    CHECK(count == 2 && sources);
    for (i = 0; sources && i < count; ++i) {
        /* Sources come in an order this test does not rely on, so each is recognised by its id.
           The generator reports source type 4 and the text source 5. */
        if (same(sources[i].id, generator)) CHECK(sources[i].sourceType == 4 && same(sources[i].name, "Isofractal"));
        if (same(sources[i].id, text)) CHECK(sources[i].sourceType == 5 && sources[i].inputCount == 0);
    }
    vlr_free_video_source_infos(sources, count);

    cables = vlr_get_connections(&count);
    CHECK(count == 1 && cables && same(cables[0].id, cable) && same(cables[0].startId, generator) &&
          same(cables[0].endId, shader) && cables[0].connectionType == 1);
    vlr_free_connection_infos(cables, count);

    /* parameters: texts, option labels, oscillator and driver defaults */
    parameters = vlr_get_parameters(shader, &count);
    CHECK(parameters != NULL && count == 15);
    for (i = 0; parameters && i < count; ++i) {
        CHECK(parameters[i].id != NULL && parameters[i].name != NULL);
        /* stringValue is NULL until a text is set; testParameters later sets one and reads it
           back. */
        CHECK(parameters[i].stringValue == NULL && parameters[i].midiDescriptor == NULL);
        CHECK(!parameters[i].hasMidiBinding && !parameters[i].hasDriver && parameters[i].driverName == NULL);
        CHECK(near(parameters[i].driverShift, 0.5f) && near(parameters[i].driverScale, 1.0f));
        if (same(parameters[i].name, "Blend Mode")) CHECK(parameters[i].optionCount > 1 && parameters[i].options);
        if (same(parameters[i].name, "Source"))
            CHECK(parameters[i].optionCount == 4 && same(parameters[i].options[3], "Original"));
        if (same(parameters[i].name, "Main Alpha"))
            CHECK(parameters[i].hasOscillator && !parameters[i].oscillatorEnabled);
        /* A parameter without an oscillator still reports a frequency of 1, so the field holds a
           usable number either way. */
        if (!parameters[i].hasOscillator) CHECK(near(parameters[i].oscillatorFrequency, 1.0f));
    }
    vlr_free_parameter_infos(parameters, count);
    parameters = vlr_get_parameters(generator, &count); /* the generator's settings */
    CHECK(parameters != NULL && count > 0);
    vlr_free_parameter_infos(parameters, count);
    CHECK(vlr_get_parameters("unknown", &count) == NULL && count == 0);
    CHECK(vlr_get_parameters(NULL, &count) == NULL && count == 0);

    /* optional post-effects: ten on a node, nine on a source, in their order, each switched on
       and off again through the toggle */
    {
        /* The source's chain is the node's without "Background", so the same effect has a
           different index on each: "Transform" is 2 on a node and 1 on a source. An index is
           meaningful only together with its owner. */
        static const char* nodeChain[] = {"HSB", "Background", "Transform", "Rotate", "Blur",
                                          "Mirror", "Color Mask", "Luma Mask", "Lighten", "Darken"};
        static const char* sourceChain[] = {"HSB", "Transform", "Rotate", "Blur", "Mirror",
                                            "Color Mask", "Luma Mask", "Lighten", "Darken"};
        /* owners, names and lengths run in parallel: entry 0 is the effect node with ten
           post-effects, entry 1 the text source with nine. */
        const char* owners[] = {shader, text};
        const char** names[] = {nodeChain, sourceChain};
        const int lengths[] = {10, 9};
        int owner;
        for (owner = 0; owner < 2; ++owner) {
            optional = vlr_get_optional_shaders(owners[owner], &count);
            CHECK(optional != NULL && count == lengths[owner]);
            for (i = 0; optional && i < count && i < lengths[owner]; ++i)
                CHECK(same(optional[i].name, names[owner][i]) && !optional[i].enabled && optional[i].index == i);
            vlr_free_optional_shader_infos(optional, count);
            /* Each one is switched on, checked and switched off before the next, so that a toggle
               reaching the wrong index shows up either here or in the final pass, which expects
               all of them off. */
            for (i = 0; i < lengths[owner]; ++i) {
                vlr_toggle_optional_shader(owners[owner], i);
                optional = vlr_get_optional_shaders(owners[owner], &count);
                CHECK(optional != NULL && count == lengths[owner] && optional[i].enabled);
                vlr_free_optional_shader_infos(optional, count);
                vlr_toggle_optional_shader(owners[owner], i);
            }
            optional = vlr_get_optional_shaders(owners[owner], &count);
            for (i = 0; optional && i < count; ++i) CHECK(!optional[i].enabled);
            vlr_free_optional_shader_infos(optional, count);
        }
    }
    CHECK(vlr_get_optional_shaders("unknown", &count) == NULL && count == 0);
    parameters = vlr_get_optional_shader_parameters(shader, 0, &count);
    vlr_free_parameter_infos(parameters, count);
    /* An index below zero gives an empty list. The toggle with 99 just after has no result to
       check and only has to return. */
    CHECK(vlr_get_optional_shader_parameters(shader, -1, &count) == NULL && count == 0);
    vlr_toggle_optional_shader(shader, 99);

    /* catalogues */
    effects = vlr_get_available_shaders(0, &count);
    CHECK(effects != NULL && count > 0);
    for (i = 0; effects && i < count; ++i) {
        /* Effects carry no category text, while each generator further down has one, "Unknown"
           included. */
        CHECK(effects[i].category == NULL);
        CHECK(effects[i].shaderTypeRaw != ShaderTypeIsoFract); /* generators are in the source browser only */
    }
    vlr_free_available_shader_infos(effects, count);
    /* 7 and -1 are not accepted as categories and give an empty list instead of falling back to
       the full one. */
    CHECK(vlr_get_available_shaders(7, &count) == NULL && count == 0);
    CHECK(vlr_get_available_shaders(-1, &count) == NULL && count == 0);

    generators = vlr_get_available_shader_sources(&count);
    CHECK(generators != NULL && count == 90);
    for (i = 0; generators && i < count; ++i) {
        if (same(generators[i].id, "src_35")) index35 = i;
        if (same(generators[i].id, "src_49")) index49 = i;
        if (same(generators[i].id, "src_87") || same(generators[i].id, "src_88"))
            CHECK(same(generators[i].category, "Unknown"));
        CHECK(generators[i].category != NULL);
    }
    /* The list is not in the order of the numbers: src_49 comes directly after src_35. The test
       for index35 >= 0 is needed because a missing src_35 leaves -1, and -1 + 1 would match src_49
       standing first at 0. */
    CHECK(index35 >= 0 && index49 == index35 + 1);
    vlr_free_available_shader_infos(generators, count);

    /* One call serves two tables. 1003 marks the plain source of type 3, "Icon", and 3 marks the
       generator src_3; the added 1000 keeps the two numberings apart. Both marks are checked
       below. */
    vlr_toggle_favorite_source_type(1003);
    vlr_toggle_favorite_source_type(3);
    plain = vlr_get_available_non_shader_sources(&count);
    CHECK(plain != NULL && count == 4);
    if (plain && count == 4) {
        CHECK(same(plain[0].name, "Text") && same(plain[0].id, "nonsrc_5") && same(plain[0].icon, "textformat"));
        CHECK(same(plain[1].name, "Icon") && plain[1].isFavorited == 1 && plain[1].sourceType == 3);
        CHECK(same(plain[3].name, "Webcam") && plain[3].isFavorited == 0);
    }
    vlr_free_non_shader_source_infos(plain, count);
    generators = vlr_get_available_shader_sources(&count);
    for (i = 0; generators && i < count; ++i)
        if (same(generators[i].id, "src_3")) CHECK(generators[i].isFavorited == 1);
    vlr_free_available_shader_infos(generators, count);
    /* A second toggle takes each mark away again, so no favourite is left for later tests. */
    vlr_toggle_favorite_source_type(1003);
    vlr_toggle_favorite_source_type(3);
    vlr_toggle_favorite_shader_type(ShaderTypeFeedback);
    effects = vlr_get_available_shaders(0, &count);
    for (i = 0; effects && i < count; ++i)
        if (effects[i].shaderTypeRaw == ShaderTypeFeedback)
            CHECK(effects[i].isFavorited == 1 && same(effects[i].id, "7"));
    vlr_free_available_shader_infos(effects, count);
    vlr_toggle_favorite_shader_type(ShaderTypeFeedback);

    /* the drivers offered are the current audio source's five analysis values; none without one */
    {
        char* audioId = vlr_get_current_audio_source_id();
        drivers = vlr_get_audio_source_entries(&count);
        if (audioId)
            CHECK(drivers != NULL && count == 5 && same(drivers[0].name, "BPM"));
        else
            CHECK(drivers == NULL && count == 0);
        vlr_free_audio_driver_options(drivers, count);
        vlr_free_string(audioId);
    }

    /* release functions take NULL and counts of 0 or less */
    vlr_free_connectable_infos(NULL, 3);
    vlr_free_video_source_infos(NULL, 0);
    vlr_free_connection_infos(NULL, -1);
    vlr_free_parameter_infos(NULL, 2);
    vlr_free_available_shader_infos(NULL, 1);
    vlr_free_non_shader_source_infos(NULL, 1);
    vlr_free_active_oscillator_infos(NULL, 1);
    vlr_free_optional_shader_infos(NULL, 1);
    vlr_free_audio_driver_options(NULL, 1);
    vlr_free_string_array(NULL, 4);
    /* A real block with a count of 0, the case between NULL and a filled array: there is no record
       whose strings would need releasing. */
    vlr_free_connectable_infos((VLRConnectableInfo*)calloc(1, sizeof(VLRConnectableInfo)), 0);

    vlr_free_string(shader);
    vlr_free_string(generator);
    vlr_free_string(text);
    vlr_free_string(cable);
}

/* ------------------------------------------------------------------------------------------ */
/* Parameters                                                                                 */

static void testParameters(void) {
    VLRParameterInfo p;
    VLRActiveOscillatorInfo* active;
    int count = -1, i, found = 0;
    char* shader;
    char *alpha, *mix, *blendMode;

    emptyGraph();
    shader = vlr_add_shader(ShaderTypeFeedback);
    /* The ids come from parameterId, so they are released with free at the end. All later calls
       name a parameter by this id alone, without its node. */
    alpha = parameterId(shader, "Feedback Alpha");
    mix = parameterId(shader, "Main Alpha");
    blendMode = parameterId(shader, "Blend Mode");
    CHECK(alpha && mix && blendMode);

    /* the three views move together */
    vlr_set_parameter_value(alpha, 2.7f);
    /* The whole number is cut towards zero: 2.7 gives 2, and -0.5 below gives 0, not -1. The bool
       is true for 2.7 but false for -0.5 and for 0.00005, so a value has to be clearly above zero
       to count as on. */
    CHECK(readParameter(shader, alpha, &p) && near(p.value, 2.7f) && p.intValue == 2 && p.boolValue == 1);
    vlr_set_parameter_value(alpha, -0.5f);
    CHECK(readParameter(shader, alpha, &p) && near(p.value, -0.5f) && p.intValue == 0 && p.boolValue == 0);
    vlr_set_parameter_value(alpha, 0.00005f);
    CHECK(readParameter(shader, alpha, &p) && p.boolValue == 0);
    vlr_set_parameter_int_value(blendMode, 3);
    /* Setting the whole number moves the other two: 3 gives 3.0 and true. Setting the bool works
       likewise, with true storing 1.0 and 1. */
    CHECK(readParameter(shader, blendMode, &p) && near(p.value, 3.0f) && p.intValue == 3 && p.boolValue == 1);
    vlr_set_parameter_int_value(blendMode, 0);
    CHECK(readParameter(shader, blendMode, &p) && near(p.value, 0.0f) && p.boolValue == 0);
    vlr_set_parameter_bool_value(alpha, true);
    CHECK(readParameter(shader, alpha, &p) && near(p.value, 1.0f) && p.intValue == 1 && p.boolValue == 1);
    vlr_set_parameter_string_value(alpha, "words");
    /* The text is kept beside the number: the value stays the 1.0 left by the bool set before. */
    CHECK(readParameter(shader, alpha, &p) && near(p.value, 1.0f));
    {
        int n = 0;
        /* Read from the list itself, since readParameter drops the strings. If the parameter were
           missing, the loop would check nothing. */
        VLRParameterInfo* list = vlr_get_parameters(shader, &n);
        for (i = 0; i < n; ++i)
            if (same(list[i].id, alpha)) CHECK(same(list[i].stringValue, "words"));
        vlr_free_parameter_infos(list, n);
    }
    vlr_set_parameter_color(alpha, 0.1f, 0.2f, 0.3f, 0.4f);
    CHECK(readParameter(shader, alpha, &p) && near(p.color[0], 0.1f) && near(p.color[3], 0.4f));
    vlr_set_parameter_value("unknown", 1.0f); /* unknown ids change nothing */
    vlr_set_parameter_value(NULL, 1.0f);

    /* the default of "Feedback Alpha" is 0.5 */
    vlr_reset_parameter(alpha);
    /* At 0.5 the whole number is 0 while the bool is true, so the bool follows the float and not
       the whole number. */
    CHECK(readParameter(shader, alpha, &p) && near(p.value, 0.5f) && p.intValue == 0 && p.boolValue == 1);
    vlr_set_parameter_value(mix, 0.25f);
    vlr_reset_connectable_parameters(shader);
    /* 0.25 was set just before, so the 1.0 shows that resetting the node reached this parameter
       and restored its default. */
    CHECK(readParameter(shader, mix, &p) && near(p.value, 1.0f));

    vlr_toggle_parameter_favorite(alpha);
    CHECK(readParameter(shader, alpha, &p) && p.isFavorited == 1);
    vlr_toggle_parameter_favorite(alpha);
    CHECK(readParameter(shader, alpha, &p) && p.isFavorited == 0);

    /* the waveform oscillator of "Main Alpha" */
    vlr_set_oscillator_enabled(mix, true);
    vlr_set_oscillator_frequency(mix, 2.5f);
    vlr_set_oscillator_min_output(mix, 0.2f);
    vlr_set_oscillator_max_output(mix, 0.8f);
    vlr_set_oscillator_wave_shape(mix, 3);
    CHECK(readParameter(shader, mix, &p) && p.hasOscillator && p.oscillatorEnabled);
    CHECK(near(p.oscillatorFrequency, 2.5f) && near(p.oscillatorMinOutput, 0.2f) && near(p.oscillatorMaxOutput, 0.8f));
    CHECK(p.oscillatorWaveShape == 3);
    active = vlr_get_active_oscillators(&count);
    /* Other oscillators may be listed as well, so the loop picks out this parameter. found is what
       fails when the list is NULL or lacks it. */
    for (i = 0; active && i < count; ++i) {
        if (!same(active[i].paramId, mix)) continue;
        found = 1;
        CHECK(same(active[i].connectableId, shader) && same(active[i].paramName, "Main Alpha"));
        CHECK(active[i].enabled == 1 && active[i].waveShape == 3 && near(active[i].frequency, 2.5f));
    }
    CHECK(found);
    vlr_free_active_oscillator_infos(active, count);
    vlr_set_oscillator_enabled(mix, false);
    CHECK(readParameter(shader, mix, &p) && !p.oscillatorEnabled);

    /* drivers: no audio source is current, so none can be chosen; shift needs a driver */
    vlr_set_parameter_driver(alpha, "Mids");
    vlr_set_parameter_driver_shift(alpha, 0.9f);
    vlr_set_parameter_driver_scale(alpha, 1.5f);
    vlr_remove_parameter_driver(alpha);
    /* The shift is still its default 0.5 and not 0.9, which shows that setting it without a driver
       stored nothing. */
    CHECK(readParameter(shader, alpha, &p) && !p.hasDriver && near(p.driverShift, 0.5f));

    free(alpha);
    free(mix);
    free(blendMode);
    vlr_free_string(shader);
}

/* ------------------------------------------------------------------------------------------ */
/* Shader source editing                                                                      */

static void testShaderSource(void) {
    /* The undefined name stands on the sixth line, counted from 1 with the version line first. The
       test expects errorLine to be 6, so adding or removing a line above it changes the expected
       number. */
    static const char* broken =
        "#version 150\n"
        "in vec2 coord;\n"
        "out vec4 outputColor;\n"
        "void main() {\n"
        "  outputColor = vec4(coord, 0.0, 1.0);\n"
        "  outputColor = undefinedThing;\n"
        "}\n";
    static const char* working =
        "#version 150\n"
        "in vec2 coord;\n"
        "out vec4 outputColor;\n"
        "void main() { outputColor = vec4(coord, 0.5, 1.0); }\n";
    /* compiles, but loops without end: refused after its trial */
    static const char* endless =
        "#version 150\n"
        "in vec2 coord;\n"
        "out vec4 outputColor;\n"
        "void main() {\n"
        "  float x = coord.x;\n"
        "  while (true) { x = fract(x * 1.7 + 0.1); if (x > 2.0) break; }\n"
        "  outputColor = vec4(x);\n"
        "}\n";
    VLRShaderCompileResult result;
    char *shader, *generator, *original, *fileText, *text, *path;

    emptyGraph();
    shader = vlr_add_shader(ShaderTypeIsoFract);
    generator = vlr_add_shader_video_source(SourceTypeIsoFract);
    /* Kept to the end of the test as the reference for the revert, which must give back exactly
       this text. */
    fileText = vlr_get_shader_fragment_source(shader);
    CHECK(fileText != NULL);
    CHECK(!vlr_shader_has_custom_source(shader));

    result = vlr_set_shader_fragment_source(shader, broken);
    /* The log is owned by the result and goes with vlr_free_compile_result, so it has to be
       printed before that call. */
    CHECK(!result.ok && result.errorLog != NULL && result.errorLine == 6);
    if (result.errorLog) printf("compile error as reported: %s", result.errorLog);
    vlr_free_compile_result(result);
    CHECK(!vlr_shader_has_custom_source(shader));

    result = vlr_set_shader_fragment_source(shader, working);
    CHECK(result.ok && result.errorLog == NULL && result.errorLine == 0);
    vlr_free_compile_result(result);
    CHECK(vlr_shader_has_custom_source(shader));
    /* While a custom source is in place, this call returns the custom text and not the one from
       the file. */
    text = vlr_get_shader_fragment_source(shader);
    CHECK(same(text, working));
    vlr_free_string(text);

    /* a failed compile after a working one keeps the working source, and so does a refusal */
    result = vlr_set_shader_fragment_source(shader, broken);
    /* ok is false both for a compile error and for a refusal; refused tells the two apart. */
    CHECK(!result.ok && !result.refused);
    vlr_free_compile_result(result);
    CHECK(vlr_shader_has_custom_source(shader));
    result = vlr_set_shader_fragment_source(shader, endless);
    /* The shader compiles, but its break needs x above 2.0 while fract keeps x below 1, so the
       loop has no end. The error line is 0 because no line of the text is at fault. */
    CHECK(!result.ok && result.refused && result.errorLog != NULL && result.errorLine == 0);
    if (result.errorLog) printf("refused: %s\n", result.errorLog);
    vlr_free_compile_result(result);
    text = vlr_get_shader_fragment_source(shader);
    CHECK(same(text, working));
    vlr_free_string(text);

    vlr_revert_shader_source(shader);
    /* One revert is enough although three sources were sent: the two that failed did not take the
       place of the working one. */
    CHECK(!vlr_shader_has_custom_source(shader));
    text = vlr_get_shader_fragment_source(shader);
    CHECK(same(text, fileText));
    vlr_free_string(text);

    /* a generator source edits the generator inside it */
    result = vlr_set_shader_fragment_source(generator, working);
    CHECK(result.ok);
    vlr_free_compile_result(result);
    CHECK(vlr_shader_has_custom_source(generator));
    vlr_revert_shader_source(generator);
    CHECK(!vlr_shader_has_custom_source(generator));

    result = vlr_set_shader_fragment_source("unknown", working);
    /* An unknown id is explained in the log, whereas the NULL id below fails with no log at all,
       so a caller cannot count on errorLog being set when ok is false. */
    CHECK(!result.ok && same(result.errorLog, "Shader not found") && result.errorLine == 0);
    vlr_free_compile_result(result);
    result = vlr_set_shader_fragment_source(NULL, working);
    CHECK(!result.ok && result.errorLog == NULL && result.errorLine == 0);
    vlr_free_compile_result(result);

    path = vlr_get_shader_original_source(shader);
    /* The result is the absolute path of the shader's file, not its text. */
    CHECK(path != NULL && strstr(path, "shaders/Isofractal.frag") != NULL && path[0] == '/');
    vlr_free_string(path);
    original = vlr_get_shader_original_source("unknown");
    CHECK(original == NULL);
    CHECK(!vlr_shader_is_audio_reactive(shader));
    CHECK(!vlr_shader_is_audio_reactive(NULL));

    vlr_free_string(fileText);
    vlr_free_string(shader);
    vlr_free_string(generator);
}

/* ------------------------------------------------------------------------------------------ */
/* Workspaces                                                                                 */

/* Files that load nothing: missing, empty, not JSON, not an object, no known section. */
static const struct {
    const char* file;
    const char* text; /* NULL: the file is not written */
} unloadable[] = {
    {"missing.json", NULL},
    {"empty.json", ""},
    {"broken.json", "{\"layout\":"},
    {"array.json", "[1, 2, 3]"},
    {"nothing.json", "{\"workspace\":{\"name\":\"x\",\"path\":\"y\"},\"unknownSection\":{}}"},
};

/* Runs as one story, each part depending on the one before: save, clear, load back, load a file
   that names another workspace, then fail in several ways and check that name, path and nodes have
   stayed. */
static void testWorkspaces(void) {
    char folder[400], setPath[460], otherPath[460], path[460];
    char *shader, *generator, *name, *current;
    int count;
    size_t i;

    snprintf(folder, sizeof folder, "%s/workspaces", root);
    /* Lies inside root, so the files written here disappear with removeFolders. */
    mkdir(folder, 0700);
    snprintf(setPath, sizeof setPath, "%s/Set.json", folder);
    snprintf(otherPath, sizeof otherPath, "%s/Show.live.json", folder);

    emptyGraph();
    shader = vlr_add_shader(ShaderTypeFeedback);
    generator = vlr_add_shader_video_source(SourceTypeIsoFract);
    /* The id of the cable is not needed later and is released at once. */
    vlr_free_string(vlr_make_connection(generator, shader, 1, 0, 0));

    /* Saving also makes the file the current workspace, under the name given here. */
    CHECK(vlr_save_workspace_to_path(setPath, "Set"));
    name = vlr_get_current_workspace_name();
    current = vlr_get_current_workspace_path();
    CHECK(same(name, "Set") && same(current, setPath));
    vlr_free_string(name);
    vlr_free_string(current);

    /* clearing forgets the workspace */
    vlr_clear_graph();
    CHECK(vlr_get_current_workspace_path() == NULL && shaderCount() == 0);

    /* the round trip: the nodes and the cable come back, the file is the current workspace */
    count = graphChanges;
    CHECK(vlr_load_workspace(setPath));
    /* Loading does not call the graph callback, so a front end has to refresh from the result of
       the call itself. */
    CHECK(graphChanges == count);
    CHECK(countShadersOfType(ShaderTypeFeedback) == 1 && connectionCount() == 1);
    {
        VLRVideoSourceInfo* sources = vlr_get_video_sources(&count);
        CHECK(count == 1);
        vlr_free_video_source_infos(sources, count);
    }
    name = vlr_get_current_workspace_name();
    CHECK(same(name, "Set"));
    vlr_free_string(name);
    CHECK(filesStartingWith(tmpFolder, "vlr_load_") == 0); /* no temporary file is left */

    /* a "workspace" member naming another file does not decide the current workspace */
    writeFile(otherPath, "{\"layout\":{},\"workspace\":{\"name\":\"Other\",\"path\":\"/elsewhere/Other.json\"}}");
    vlr_load_workspace(otherPath);
    name = vlr_get_current_workspace_name();
    current = vlr_get_current_workspace_path();
    /* The name is taken from the file's name with only the last extension removed: Show.live.json
       gives "Show.live". Neither the name nor the path written inside the file is used. */
    CHECK(same(name, "Show.live") && same(current, otherPath));
    vlr_free_string(name);
    vlr_free_string(current);

    /* the mended faults: failed loads and saves report false and keep the current workspace */
    CHECK(vlr_save_workspace_to_path(setPath, "Set"));
    for (i = 0; i < sizeof unloadable / sizeof unloadable[0]; ++i) {
        snprintf(path, sizeof path, "%s/%s", folder, unloadable[i].file);
        /* The missing.json entry has no text and is not written, so its path names a file that
           does not exist. */
        if (unloadable[i].text) writeFile(path, unloadable[i].text);
        CHECK(!vlr_load_workspace(path));
    }
    CHECK(!vlr_load_workspace(NULL));
    snprintf(path, sizeof path, "%s/no-such-folder/Lost.json", folder);
    /* The missing folder is not created by the save, which is what makes it fail. */
    CHECK(!vlr_save_workspace_to_path(path, "Lost"));
    CHECK(!vlr_save_workspace_to_path(NULL, "Lost"));
    name = vlr_get_current_workspace_name();
    current = vlr_get_current_workspace_path();
    CHECK(same(name, "Set") && same(current, setPath));
    vlr_free_string(name);
    vlr_free_string(current);
    /* The nodes have survived too: the Feedback node that came from Set.json is still there after
       all the failed loads. */
    CHECK(countShadersOfType(ShaderTypeFeedback) == 1);
    CHECK(filesStartingWith(tmpFolder, "vlr_load_") == 0);

    vlr_free_string(shader);
    vlr_free_string(generator);
}

/* Index 4 stands for 1920 x 1080, 0 for 426 x 240 and 3 for a width of 1280. The test ends on 3,
   and testPreviews returns to 3 after its own change. */
static void testResolution(void) {
    vlr_register_resolution_changed_callback(onFirstResolution);
    vlr_set_resolution(4);
    CHECK(vlr_get_resolution_index() == 4);
    CHECK(near(vlr_get_resolution_width(), 1920.0f) && near(vlr_get_resolution_height(), 1080.0f));
    CHECK(firstResolutionCalls == 1);
    vlr_set_resolution(7);
    vlr_set_resolution(-1);
    /* 7 and -1 are outside the list: the index stays at 4 and the callback is not called for them. */
    CHECK(vlr_get_resolution_index() == 4 && firstResolutionCalls == 1);

    vlr_register_resolution_changed_callback(onSecondResolution);
    vlr_set_resolution(0);
    CHECK(near(vlr_get_resolution_width(), 426.0f) && near(vlr_get_resolution_height(), 240.0f));
    /* The first count has stayed at 1, so there is a single callback and registering another
       replaces it. */
    CHECK(firstResolutionCalls == 1 && secondResolutionCalls == 1);

    vlr_register_resolution_changed_callback(NULL);
    vlr_set_resolution(3);
    CHECK(secondResolutionCalls == 1);
    /* Without a callback the change still takes effect; only the notice is gone. */
    CHECK(vlr_get_resolution_index() == 3 && near(vlr_get_resolution_width(), 1280.0f));
}

/* ------------------------------------------------------------------------------------------ */
/* Browser previews                                                                           */

/* Waits until the id's shared picture has the size (slow renderers take a while); true when it has. */
static int sharedSizeBecomes(const char* id, int width, int height) {
    /* Looks first and sleeps after, so a picture that is ready costs no wait. 200 rounds of 50 ms
       give about 10 seconds before it gives up. */
    int waited;
    for (waited = 0; waited < 10000; waited += 50) {
        if (vlr_get_shared_texture_width(id) == width && vlr_get_shared_texture_height(id) == height) return 1;
        sleepMs(50);
    }
    return 0;
}

/* Written by the main thread and read by the helper, hence atomic. It is set to 1 once and not put
   back, so the helper does its work only on the first run of testPreviews in a process. */
static atomic_int stopChoosing = 0;

/* Keeps changing the previews' input source while the engine renders them. */
static void* chooseSources(void* unused) {
    /* Two texts of different lengths and a NULL in turn, so that the stored id keeps changing its
       size and its presence while the engine uses it. */
    static const char* ids[] = {"a-source-that-is-not-there", NULL, "another-id-of-some-length-for-the-copy"};
    unsigned i = 0;
    (void)unused;
    while (!atomic_load(&stopChoosing)) vlr_set_preview_source_id(ids[i++ % 3]);
    return NULL;
}

static void testPreviews(void) {
    char *first, *second, *none, *third, *source, *generator;
    pthread_t chooser;

    emptyGraph();
    first = vlr_create_preview(7, false);
    second = vlr_create_preview(7, false);
    /* The numbers are expected to start at 1, so no preview may have been created earlier in the
       process. Two previews of the same kind still get an id each. */
    CHECK(same(first, "preview_1") && same(second, "preview_2"));
    none = vlr_create_preview(ShaderTypeWithoutKind, false); /* no effect of that kind: NULL, the count moves on */
    CHECK(none == NULL);
    source = vlr_create_preview(39, true);
    /* The refused preview before it used up number 3. */
    CHECK(same(source, "preview_4"));

    /* no graph source: the effects show the built-in generator; every preview renders at the
     * tiles' size, 320 x 180, whatever the output size */
    CHECK(sharedSizeBecomes(source, 320, 180));
    CHECK(sharedSizeBecomes(first, 320, 180));

    /* a chosen graph source feeds the effects (scaled to the tiles' size), while another thread
     * keeps choosing */
    vlr_set_resolution(0);
    /* The output is now 426 x 240, so a preview found at 320 x 180 below cannot have taken its
       size from it. */
    generator = vlr_add_shader_video_source(39);
    /* If no thread can be started, the concurrent part is left out and the rest goes on. */
    if (pthread_create(&chooser, NULL, chooseSources, NULL) == 0) {
        sleepMs(400);
        atomic_store(&stopChoosing, 1);
        pthread_join(chooser, NULL);
    }
    /* Set after the helper has been joined, so this choice is the last one and cannot be
       overwritten by it. */
    vlr_set_preview_source_id(generator);
    CHECK(sharedSizeBecomes(first, 320, 180));
    vlr_set_preview_source_id(NULL);
    vlr_set_resolution(3);

    vlr_destroy_preview(first);
    /* A destroyed id reports a width of 0. The string itself belongs to the test and is still good
       for asking. */
    CHECK(vlr_get_shared_texture_width(first) == 0);
    vlr_destroy_preview(NULL);
    vlr_destroy_all_previews();
    CHECK(vlr_get_shared_texture_width(second) == 0);
    third = vlr_create_preview(91, false); /* Isofractal: the count starts again after destroying all */
    CHECK(same(third, "preview_1"));
    vlr_free_string(third);
    vlr_destroy_all_previews();
    third = vlr_create_preview(7, false);
    CHECK(same(third, "preview_1"));
    vlr_destroy_all_previews();

    vlr_free_string(first);
    vlr_free_string(second);
    vlr_free_string(third);
    vlr_free_string(source);
    vlr_free_string(generator);
}


/* ------------------------------------------------------------------------------------------ */
/* Strands, community and library calls (no service is configured: nothing is contacted)      */

static atomic_int strandUpdates = 0;
static void onStrandsUpdated(void) { ++strandUpdates; }

/* Raised as the last step of every callback that uses it. The plain fields are written before this
   atomic increment, so a test that has seen the count arrive reads complete values; raising it
   earlier would let it read half-written ones. */
static atomic_int communityCalls = 0;
static int lastOk = -1;
/* A longer text is cut to fit. testCommunityService loads a fetched document from here, so that
   document has to stay below this size. */
static char lastText[8192];
/* The callback owns the text it receives, so it copies it and then releases it. A missing text is
   stored as "(null)" to tell it from an empty one. */
static void onTextResult(int ok, char* text) {
    lastOk = ok;
    snprintf(lastText, sizeof lastText, "%s", text ? text : "(null)");
    vlr_free_string(text);
    ++communityCalls;
}
static void onFeed(int ok, VLRSharedStrandInfo* infos, int count, int totalPages) {
    /* Packs two checks into one number: a failed call with no records, no count and no pages gives
       0, and anything left in them adds 10. A failure that still reports 3 records would give 10,
       so lastOk == 0 covers both. */
    lastOk = ok + (infos == NULL && count == 0 && totalPages == 0 ? 0 : 10);
    vlr_free_shared_strand_infos(infos, count);
    ++communityCalls;
}
static void onVote(int ok, int up, int down, int score, char* userVote) {
    /* The same packing for votes: 0 means a failure with all counts at zero and an empty vote
       text. A NULL text does not match "" and adds 10. */
    lastOk = ok + (up || down || score || !same(userVote, "") ? 10 : 0);
    vlr_free_string(userVote);
    ++communityCalls;
}
/* The number expected is the total since communityCalls was last set to 0, not the calls still to
   come. After about 5 seconds it returns without a word, and the checks that follow show what is
   missing. */
static void waitForCommunity(int expected) {
    int i;
    for (i = 0; i < 500 && communityCalls < expected; ++i) sleepMs(10);
}

static void testStrandsAndCommunity(void) {
    char path[600];
    int count = -1, i, found = 0;
    char* strandsFolder = vlr_get_strands_directory();
    char* generator = vlr_add_shader_video_source(SourceTypeIsoFract);
    VLRStrandInfo* strands;
    char** ids;

    vlr_register_strands_updated_callback(onStrandsUpdated);
    CHECK(strandsFolder != NULL);
    /* No separator is added, so the folder's path has to end with a slash. */
    snprintf(path, sizeof path, "%sGlow.json", strandsFolder);
    CHECK(!vlr_save_strand_from_node("no-such-node", path, "Glow"));
    CHECK(vlr_save_strand_from_node(generator, path, "Glow"));
    CHECK(strandUpdates > 0);
    strands = vlr_get_strands(&count);
    for (i = 0; i < count; ++i)
        if (same(strands[i].name, "Glow") && same(strands[i].imagePath, "")) found = i + 1;
    /* found holds the index plus one, leaving 0 to mean not listed; hence the found - 1 below. */
    CHECK(found > 0);
    if (found) {
        char* id = strdup(strands[found - 1].id);
        int loaded = 0;
        ids = vlr_load_strand(id, &loaded);
        CHECK(ids != NULL && loaded >= 1);
        vlr_free_string_array(ids, loaded);
        vlr_rename_strand(id, "Glow 2");
        vlr_delete_strand(id);
        free(id);
    }
    vlr_free_strand_infos(strands, count);
    CHECK(vlr_load_strand("unknown", &count) == NULL && count == 0);
    CHECK(vlr_load_strand_from_json("not json", &count) == NULL && count == 0);
    /* A fetched document's file source is never opened. */
    CHECK(vlr_load_strand_from_json("{\"sources\":[{\"id\":\"f\",\"videoSourceType\":1,\"path\":\"/etc/passwd\","
                                    "\"sourceName\":\"x\"}]}", &count) == NULL && count == 0);

    communityCalls = 0;
    vlr_share_strand("no-such-node", "t", NULL, NULL, NULL, 0, onTextResult);
    /* Checked without waiting: a node that cannot be serialised is reported before the call
       returns. */
    CHECK(communityCalls == 1 && lastOk == 0 && same(lastText, "Failed to serialize strand"));
    vlr_share_strand(generator, "t", NULL, NULL, NULL, 0, NULL);
    vlr_fetch_shared_strand(NULL, onTextResult);
    vlr_vote_strand("abc", NULL, "up", onVote);
    vlr_fetch_strand_feed(1, 20, NULL, NULL);
    /* Gives a stray callback time to show itself. The four calls before it lack a callback, a slug
       or a voter id, so the count has to stay at 1. */
    sleepMs(50);
    CHECK(communityCalls == 1);
    vlr_share_strand(generator, "t", "d", NULL, "PNG", 3, onTextResult);
    waitForCommunity(2);
    /* With no service set up, the failure still arrives through the callback, after the strand
       itself could be built. This needs VELORAN_COMMUNITY_URL unset, so the test belongs before
       testAgainstTheServices. */
    CHECK(communityCalls == 2 && lastOk == 0 && strstr(lastText, "not configured") != NULL);
    vlr_fetch_shared_strand("abc", onTextResult);
    waitForCommunity(3);
    CHECK(lastOk == 0 && strstr(lastText, "not configured") != NULL);
    vlr_fetch_strand_feed(1, 20, NULL, onFeed);
    waitForCommunity(4);
    CHECK(lastOk == 0);
    vlr_vote_strand("abc", "voter", "up", onVote);
    waitForCommunity(5);
    CHECK(lastOk == 0);
    vlr_register_strands_updated_callback(NULL);
    vlr_free_string(strandsFolder);
    vlr_free_string(generator);
    emptyGraph();
}

static atomic_int libraryUpdates = 0;
static void onLibraryUpdated(void) { ++libraryUpdates; }

static void testLibraryAndSourceControls(void) {
    int count = -1, i;
    VLRLibraryFileInfo* files;
    VLRLibrarySourceState library;
    VLRFileSourceState file;
    VLRTextSourceState text;
    VLRIconSourceState icon;
    char* textId = vlr_add_text_video_source("Hello");
    char* iconId = vlr_add_icon_video_source(NULL);

    vlr_register_library_updated_callback(onLibraryUpdated);
    vlr_refresh_library();
    for (i = 0; i < 500 && libraryUpdates == 0; ++i) sleepMs(10);
    CHECK(libraryUpdates == 1); /* the refresh failed at once and still reported */
    files = vlr_get_library_files(&count);
    CHECK(files == NULL && count == 0);
    vlr_free_library_file_infos(files, count);
    CHECK(vlr_add_library_video_source("unknown-clip") == NULL);
    vlr_register_library_updated_callback(NULL);

    library = vlr_get_library_source_state(textId);
    /* The state call also answers for a source that is not a library one: state 2, no progress and
       no file id. */
    CHECK(library.state == 2 && library.progress == 0.0f && !library.isPaused && library.libraryFileId == NULL);
    file = vlr_get_file_source_state(textId);
    CHECK(file.isFileSource == 0 && file.volume == 0.0f);

    text = vlr_get_text_source_state(textId);
    CHECK(text.isTextSource == 1);
    vlr_set_text_source_text(textId, "World");
    vlr_set_text_source_font_size(textId, 40);
    vlr_set_text_source_position(textId, 0.25f, 0.75f);
    /* The valid indices end at fontCount - 1, so fontCount is the first one outside. */
    vlr_set_text_source_font_index(textId, text.fontCount); /* out of range: nothing */
    /* The state comes by value but its strings are on the heap and belong to the caller: the text,
       each font name and then the array of names. They must go before text is assigned again
       below, or the old pointers are lost. */
    free(text.text);
    for (i = 0; i < text.fontCount; ++i) free(text.fontNames[i]);
    free(text.fontNames);
    text = vlr_get_text_source_state(textId);
    CHECK(same(text.text, "World") && text.fontSize == 40 && near(text.xPosition, 0.25f) && near(text.yPosition, 0.75f));
    free(text.text);
    for (i = 0; i < text.fontCount; ++i) free(text.fontNames[i]);
    free(text.fontNames);
    CHECK(vlr_get_text_source_state(iconId).isTextSource == 0);

    icon = vlr_get_icon_source_state(iconId);
    CHECK(icon.isIconSource == 1 && icon.iconCount >= 0);
    /* The number of icons may be 0 or 1, and then there is no second icon to choose, so the
       selection is checked only with two or more. */
    if (icon.iconCount > 1) {
        vlr_set_icon_source_icon(iconId, 1);
        vlr_free_icon_source_state(&icon);
        icon = vlr_get_icon_source_state(iconId);
        CHECK(icon.selectedIndex == 1 && icon.iconPaths[1][0] == '/');
    }
    vlr_set_icon_source_icon(iconId, -1);
    vlr_free_icon_source_state(&icon);
    vlr_free_icon_source_state(NULL);
    vlr_free_string(textId);
    vlr_free_string(iconId);
    emptyGraph();
}

/* ------------------------------------------------------------------------------------------ */
/* The same calls against the local HTTPS server standing in for both services                */

static int firstCounts[5];
/* Copies of the texts, because the records are released before the callback returns. */
static char firstSlug[64], firstTitle[64], firstUserVote[16], secondTitle[16], secondUserVote[16];
static int feedCount = -1, feedPages = -1;
static void onFeedRecords(int ok, VLRSharedStrandInfo* infos, int count, int totalPages) {
    lastOk = ok;
    feedCount = count;
    feedPages = totalPages;
    /* Fields are copied only for exactly two records, as the test reads both. For the second,
       "(null)" marks a missing pointer, so that the test can insist on empty strings there. */
    if (ok && count == 2) {
        firstCounts[0] = infos[0].upvotes;
        firstCounts[1] = infos[0].downvotes;
        firstCounts[2] = infos[0].score;
        firstCounts[3] = infos[0].views;
        firstCounts[4] = infos[0].opens;
        snprintf(firstSlug, sizeof firstSlug, "%s", infos[0].slug);
        snprintf(firstTitle, sizeof firstTitle, "%s", infos[0].title);
        snprintf(firstUserVote, sizeof firstUserVote, "%s", infos[0].userVote);
        snprintf(secondTitle, sizeof secondTitle, "%s", infos[1].title ? infos[1].title : "(null)");
        snprintf(secondUserVote, sizeof secondUserVote, "%s", infos[1].userVote ? infos[1].userVote : "(null)");
    }
    vlr_free_shared_strand_infos(infos, count);
    ++communityCalls;
}
static int votes[3];
static char myVote[16];
static void onVoteCounts(int ok, int up, int down, int score, char* userVote) {
    lastOk = ok;
    votes[0] = up;
    votes[1] = down;
    votes[2] = score;
    snprintf(myVote, sizeof myVote, "%s", userVote ? userVote : "(null)");
    vlr_free_string(userVote);
    ++communityCalls;
}
/* Each request is waited for before the next is sent, with the expected total going from 1 to 6.
   The callbacks share the same few fields, so overlapping requests would overwrite each other's
   results. */
static void testCommunityService(void) {
    char* generator;
    char** ids;
    int count = 0, before;

    emptyGraph();
    generator = vlr_add_shader_video_source(SourceTypeIsoFract);
    communityCalls = 0;

    /* share: the slug comes back; the upload's fields are the protocol's own */
    vlr_share_strand(generator, "Glow", "", "Ann", "PNG!", 4, onTextResult);
    waitForCommunity(1);
    CHECK(lastOk == 1 && same(lastText, SERVICE_SHARED_SLUG));
    CHECK(same(service_last_header("/api/strands/share", "User-Agent"), "veloran-app/1.0"));
    CHECK(same(service_last_form_field("/api/strands/share", "title"), "Glow"));
    CHECK(same(service_last_form_field("/api/strands/share", "author"), "Ann"));
    CHECK(same(service_last_form_field("/api/strands/share", "preview"), "PNG!"));
    CHECK(same(service_last_form_file_name("/api/strands/share", "preview"), "preview.png"));
    /* The uploaded document names the node by its id, and the fetched one is recognised below by
       the same id. */
    CHECK(strstr(service_last_form_field("/api/strands/share", "strand"), generator) != NULL);

    /* feed: the page's records; the voter id is percent-encoded into the query */
    vlr_fetch_strand_feed(2, 20, "voter 1&x", onFeedRecords);
    waitForCommunity(2);
    CHECK(lastOk == 1 && feedCount == 2 && feedPages == 4);
    /* The space becomes %20 and the ampersand %26. An ampersand sent as it is would end the voter
       id at "voter 1" and begin another query field. */
    CHECK(same(service_last_target("/api/strands/feed"), "/api/strands/feed?page=2&limit=20&voter_id=voter%201%26x"));
    CHECK(same(firstSlug, SERVICE_SHARED_SLUG) && same(firstTitle, "Glow") && same(firstUserVote, "up"));
    /* a score of 2.9 reads as 2 */
    CHECK(firstCounts[0] == 3 && firstCounts[1] == 1 && firstCounts[2] == 2 && firstCounts[3] == 10 &&
          firstCounts[4] == 4);
    CHECK(same(secondTitle, "") && same(secondUserVote, "")); /* missing and null texts come as "" */

    /* vote: the counts and the voter's vote; a slug that is no slug makes no request */
    vlr_vote_strand(SERVICE_SHARED_SLUG, "voter-1", "down", onVoteCounts);
    waitForCommunity(3);
    /* The score is the difference, 3 up less 2 down. */
    CHECK(lastOk == 1 && votes[0] == 3 && votes[1] == 2 && votes[2] == 1 && same(myVote, "down"));
    CHECK(same(service_last_body("/api/strands/" SERVICE_SHARED_SLUG "/vote"), "{\"vote\":\"down\",\"voter_id\":\"voter-1\"}"));
    /* Compared after the next vote to show that the bad slug is turned down before any request
       goes out. Its callback is still called, with zero counts and an empty vote. */
    before = service_request_total();
    vlr_vote_strand("../admin", "voter-1", "up", onVoteCounts);
    waitForCommunity(4);
    CHECK(lastOk == 0 && votes[0] == 0 && same(myVote, ""));
    CHECK(service_request_total() == before);

    /* fetch: the shared document comes back and loads into the graph */
    vlr_fetch_shared_strand(SERVICE_SHARED_SLUG, onTextResult);
    waitForCommunity(5);
    CHECK(lastOk == 1 && strstr(lastText, generator) != NULL);
    emptyGraph();
    /* Has to be read before the next fetch, whose callback overwrites lastText. */
    ids = vlr_load_strand_from_json(lastText, &count);
    CHECK(ids != NULL && count == 1);
    vlr_free_string_array(ids, count);
    vlr_fetch_shared_strand("missing", onTextResult);
    waitForCommunity(6);
    CHECK(lastOk == 0 && same(lastText, "Strand not found"));

    vlr_free_string(generator);
    emptyGraph();
}

static int fileExists(const char* path) {
    struct stat info;
    /* NULL and an empty path both give 0. A thumbnail path that was not filled in therefore runs
       the wait out and fails the check. */
    return path && stat(path, &info) == 0;
}

static void testLibraryService(void) {
    int count = 0, i;
    char thumbnail[600] = "";
    char* source;
    VLRLibraryFileInfo* files;
    VLRLibrarySourceState state;
    VLRFileSourceState playing;
    float firstPosition;

    emptyGraph();
    /* The earlier library test left this at 1, which would end the wait below before the refresh
       has reported. */
    libraryUpdates = 0;
    vlr_register_library_updated_callback(onLibraryUpdated);
    vlr_refresh_library();
    for (i = 0; i < 1000 && libraryUpdates == 0; ++i) sleepMs(10);
    CHECK(libraryUpdates == 1);
    CHECK(same(service_last_header("/api/media", "User-Agent"), "moss_hill_on_downloader/1.0"));

    /* the index lists the clip, not downloaded yet; its thumbnail arrives beside it */
    files = vlr_get_library_files(&count);
    CHECK(files != NULL && count == 1);
    if (files && count == 1) {
        CHECK(same(files[0].id, SERVICE_CLIP_ID) && same(files[0].name, SERVICE_CLIP_NAME) &&
              same(files[0].category, "Test"));
        CHECK(!files[0].isDownloaded && !files[0].isDownloading && !files[0].isPaused);
        snprintf(thumbnail, sizeof thumbnail, "%s", files[0].thumbnailPath);
    }
    vlr_free_library_file_infos(files, count);
    /* The thumbnail may come after the index has been reported, so it gets a wait of its own of
       about 5 seconds. */
    for (i = 0; i < 500 && !fileExists(thumbnail); ++i) sleepMs(10);
    CHECK(fileExists(thumbnail));

    /* a library source downloads the clip and turns into a playing movie */
    source = vlr_add_library_video_source(SERVICE_CLIP_ID);
    CHECK(source != NULL);
    state = vlr_get_library_source_state(source);
    CHECK(same(state.libraryFileId, SERVICE_CLIP_ID));
    vlr_free_string(state.libraryFileId);
    /* Waits up to about 10 seconds for two things: state 2, and a duration, which shows that the
       movie is open. Each state call gives a new id string, so it is released on every round.
       state and playing keep the last answer, and the checks below decide whether that was success
       or a timeout. */
    for (i = 0; i < 1000; ++i) {
        state = vlr_get_library_source_state(source);
        vlr_free_string(state.libraryFileId);
        playing = vlr_get_file_source_state(source);
        if (state.state == 2 && playing.duration > 0.0f) break;
        sleepMs(10);
    }
    CHECK(state.state == 2 && near(state.progress, 1.0f) && !state.isPaused);
    CHECK(playing.isFileSource == 1 && playing.isPlaying && fabsf(playing.duration - 2.0f) < 0.05f);
    CHECK(same(service_last_header("/clips/" SERVICE_CLIP_FILE, "User-Agent"), "moss_hill_on_downloader/1.0"));
    files = vlr_get_library_files(&count);
    CHECK(files != NULL && count == 1 && files[0].isDownloaded && near(files[0].downloadProgress, 1.0f));
    vlr_free_library_file_infos(files, count);

    /* its frames move on with time */
    firstPosition = vlr_get_file_source_state(source).position;
    /* Any change of the position counts, forwards or backwards, so the check does not depend on
       where in the clip the playing has got to. */
    for (i = 0; i < 100 && vlr_get_file_source_state(source).position == firstPosition; ++i) sleepMs(10);
    CHECK(vlr_get_file_source_state(source).position != firstPosition);

    /* a second source of the clip finds it on disk: no new transfer */
    count = service_request_count("/clips/" SERVICE_CLIP_FILE);
    {
        char* again = vlr_add_library_video_source(SERVICE_CLIP_ID);
        state = vlr_get_library_source_state(again);
        /* Checked at once, without waiting: the clip is already on disk, so the source is ready
           from the start. */
        CHECK(state.state == 2);
        vlr_free_string(state.libraryFileId);
        vlr_free_string(again);
    }
    CHECK(service_request_count("/clips/" SERVICE_CLIP_FILE) == count);

    vlr_register_library_updated_callback(NULL);
    vlr_free_string(source);
    emptyGraph();
}

/* Runs last among the tests because it sets the service addresses, and the earlier ones expect no
   service. The engine is already running at this point, so this relies on the variables being read
   when a call is made. */
static void testAgainstTheServices(void) {
    const char* base = service_start();
    CHECK(base != NULL); /* the local HTTPS server and its clip (the ffmpeg tool is needed) */
    /* Without the server both parts are left out, but the check above has already counted the
       failure, so the program does not pass. */
    if (!base) return;
    setenv("VELORAN_LIBRARY_URL", base, 1);
    setenv("VELORAN_COMMUNITY_URL", base, 1);
    testCommunityService();
    testLibraryService();
    /* The addresses go before the server stops, so that no later call is sent to a server that is
       gone. */
    unsetenv("VELORAN_LIBRARY_URL");
    unsetenv("VELORAN_COMMUNITY_URL");
    service_stop();
}

/* Ends with 0 when all checks held, 1 when one failed or the engine did not start, and 2 when
   isolateFolders could not make its folder. */
int main(void) {
    isolateFolders();
    if (!vlr_initialize()) {
        fprintf(stderr, "the engine did not start\n");
        return 1;
    }
    /* Registered before the first test, since nearly all of the early checks compare this
       callback's count. */
    vlr_register_graph_changed_callback(onGraphChanged);
    vlr_start_engine_thread();

    /* The order below matters. The first two need a graph that nothing has been added to,
       testPreviews needs unused preview numbers, and the tests for missing services must come
       before the one that sets the addresses. */
    testNullArguments();
    testUnbuildableTypes();
    testBounceReset();
    testEditing();
    testCopyAndPaste();
    testRecords();
    testParameters();
    testShaderSource();
    testWorkspaces();
    testResolution();
    testPreviews();
    testStrandsAndCommunity();
    testLibraryAndSourceControls();
    testAgainstTheServices();

    vlr_clear_graph();
    vlr_register_graph_changed_callback(NULL);
    {
        int before = graphChanges;
        /* testEditing has shown that an undo calls the callback even with an empty history, so an
           unchanged count here means that registering NULL really switched it off. */
        vlr_undo();
        CHECK(graphChanges == before);
    }
    /* The engine's thread ends before its folders are deleted, so it is no longer working in them. */
    vlr_stop_engine_thread();
    removeFolders();

    printf("%d passed, %d failed\n", checks - failures, failures);
    return failures == 0 ? 0 : 1;
}
