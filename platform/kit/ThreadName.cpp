/*
 * Cuts names to 15 characters because pthread_setname_np refuses longer ones instead of shortening
 * them.
 */
#include "platform/kit/ThreadName.h"

#include <pthread.h>

#include <cstring>

namespace ofkit {

void nameThisThread(const char* name) {
    char cut[16] = {};
    std::strncpy(cut, name, sizeof cut - 1);
    pthread_setname_np(pthread_self(), cut);
}

}  // namespace ofkit
