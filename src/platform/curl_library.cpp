// libcurl is loaded when it is first used, not when the program starts: it
// and the two dozen libraries it needs take some 13 ms to load and bind,
// and the first use is the window's connection test, on a worker, while the
// window is built. The plain functions of libcurl that the program calls are
// defined here and call the loaded library's (the two with a variable
// argument list go through curl_library.h); a library that cannot be loaded
// fails each call as libcurl itself fails it when it cannot start
// (CURLE_FAILED_INIT, no handle).
#include "platform/curl_library.h"

#include <dlfcn.h>

namespace {

struct CurlLibrary {
  decltype(&curl_global_init) globalInit = nullptr;
  decltype(&curl_easy_init) easyInit = nullptr;
  decltype(&curl_easy_setopt) easySetopt = nullptr;
  decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
  decltype(&curl_easy_reset) easyReset = nullptr;
  decltype(&curl_easy_cleanup) easyCleanup = nullptr;
  decltype(&curl_easy_escape) easyEscape = nullptr;
  decltype(&curl_free) free = nullptr;
  decltype(&curl_slist_append) slistAppend = nullptr;
  decltype(&curl_slist_free_all) slistFreeAll = nullptr;
  decltype(&curl_multi_init) multiInit = nullptr;
  decltype(&curl_multi_add_handle) multiAddHandle = nullptr;
  decltype(&curl_multi_remove_handle) multiRemoveHandle = nullptr;
  decltype(&curl_multi_perform) multiPerform = nullptr;
  decltype(&curl_multi_poll) multiPoll = nullptr;
  decltype(&curl_multi_wakeup) multiWakeup = nullptr;
  decltype(&curl_multi_info_read) multiInfoRead = nullptr;
  decltype(&curl_multi_cleanup) multiCleanup = nullptr;
  bool loaded = false;
};

template <typename Function>
bool bind(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

CurlLibrary loadLibrary() {
  CurlLibrary curl;
  void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return curl;
  curl.loaded = bind(library, "curl_global_init", curl.globalInit) && bind(library, "curl_easy_init", curl.easyInit) &&
                bind(library, "curl_easy_setopt", curl.easySetopt) &&
                bind(library, "curl_easy_getinfo", curl.easyGetinfo) &&
                bind(library, "curl_easy_reset", curl.easyReset) &&
                bind(library, "curl_easy_cleanup", curl.easyCleanup) &&
                bind(library, "curl_easy_escape", curl.easyEscape) && bind(library, "curl_free", curl.free) &&
                bind(library, "curl_slist_append", curl.slistAppend) &&
                bind(library, "curl_slist_free_all", curl.slistFreeAll) &&
                bind(library, "curl_multi_init", curl.multiInit) &&
                bind(library, "curl_multi_add_handle", curl.multiAddHandle) &&
                bind(library, "curl_multi_remove_handle", curl.multiRemoveHandle) &&
                bind(library, "curl_multi_perform", curl.multiPerform) &&
                bind(library, "curl_multi_poll", curl.multiPoll) &&
                bind(library, "curl_multi_wakeup", curl.multiWakeup) &&
                bind(library, "curl_multi_info_read", curl.multiInfoRead) &&
                bind(library, "curl_multi_cleanup", curl.multiCleanup);
  // The library stays loaded for the rest of the run.
  return curl;
}

// Loaded once, by the first call from any thread.
const CurlLibrary& library() {
  static const CurlLibrary curl = loadLibrary();
  return curl;
}

}  // namespace

namespace kalkulo::curl {

SetoptFunction loadedSetopt() { return library().loaded ? library().easySetopt : nullptr; }

GetinfoFunction loadedGetinfo() { return library().loaded ? library().easyGetinfo : nullptr; }

}  // namespace kalkulo::curl

extern "C" {

CURLcode curl_global_init(long flags) {
  return library().loaded ? library().globalInit(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init() { return library().loaded ? library().easyInit() : nullptr; }

void curl_easy_reset(CURL* handle) {
  if (library().loaded) library().easyReset(handle);
}

void curl_easy_cleanup(CURL* handle) {
  if (library().loaded) library().easyCleanup(handle);
}

char* curl_easy_escape(CURL* handle, const char* text, int length) {
  return library().loaded ? library().easyEscape(handle, text, length) : nullptr;
}

void curl_free(void* pointer) {
  if (library().loaded) library().free(pointer);
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
  return library().loaded ? library().slistAppend(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
  if (list != nullptr && library().loaded) library().slistFreeAll(list);
}

CURLM* curl_multi_init() { return library().loaded ? library().multiInit() : nullptr; }

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* handle) {
  return library().loaded ? library().multiAddHandle(multi, handle) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* handle) {
  return library().loaded ? library().multiRemoveHandle(multi, handle) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
  return library().loaded ? library().multiPerform(multi, running) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd* extra, unsigned int count, int timeoutMs, int* ready) {
  return library().loaded ? library().multiPoll(multi, extra, count, timeoutMs, ready) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_wakeup(CURLM* multi) {
  return library().loaded ? library().multiWakeup(multi) : CURLM_INTERNAL_ERROR;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* queued) {
  return library().loaded ? library().multiInfoRead(multi, queued) : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
  return library().loaded ? library().multiCleanup(multi) : CURLM_INTERNAL_ERROR;
}

}  // extern "C"
