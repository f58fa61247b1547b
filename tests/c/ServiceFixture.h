/* The clip library and the community service for the C bridge program: a real HTTPS server on
 * 127.0.0.1 whose certificate is signed by a test authority made at run time and trusted through
 * SSL_CERT_FILE. It serves a one-clip index with its thumbnail and a tiny movie (with ranges), and
 * the community endpoints: a share that keeps the uploaded strand, a feed page, a vote and the
 * fetch of the shared strand. Every request is recorded for the checks. */
#ifndef VELORAN_TESTS_C_SERVICE_FIXTURE_H
#define VELORAN_TESTS_C_SERVICE_FIXTURE_H

#ifdef __cplusplus
extern "C" {
#endif

/* The id, name and file name of the index's one clip, and the slug a share is given. */
#define SERVICE_CLIP_ID "clip-1"
#define SERVICE_CLIP_NAME "Counting"
#define SERVICE_CLIP_FILE "counting.mp4"
#define SERVICE_SHARED_SLUG "shared-1"

/* Starts the server; its base URL ("https://127.0.0.1:<port>"), or NULL when it cannot start
 * (the ffmpeg tool is needed for the clip). */
const char* service_start(void);
void service_stop(void);

/* Requests recorded for the exact path (no query), and of every path. */
int service_request_count(const char* path);
int service_request_total(void);
/* Of the last request to the path: a header (any case), the target (path and query), the body,
 * a form field's content and file name. Texts stay valid until the next call; "" when absent. */
const char* service_last_header(const char* path, const char* name);
const char* service_last_target(const char* path);
const char* service_last_body(const char* path);
const char* service_last_form_field(const char* path, const char* field);
const char* service_last_form_file_name(const char* path, const char* field);

#ifdef __cplusplus
}
#endif

#endif
