// libcurl is loaded when it is first used (curl_library.cpp), which defines
// the library's plain functions. Its two calls with a variable argument list,
// curl_easy_setopt and curl_easy_getinfo, are made through these instead:
// they call the loaded library's with the value as given.
#pragma once

#include <curl/curl.h>

namespace kalkulo::curl {

using SetoptFunction = CURLcode (*)(CURL*, CURLoption, ...);
using GetinfoFunction = CURLcode (*)(CURL*, CURLINFO, ...);

// The loaded library's functions; null when it cannot be loaded.
SetoptFunction loadedSetopt();
GetinfoFunction loadedGetinfo();

// curl_easy_setopt; CURLE_FAILED_INIT when the library cannot be loaded.
template <typename Value>
CURLcode setopt(CURL* handle, CURLoption option, Value value) {
  const SetoptFunction function = loadedSetopt();
  return function != nullptr ? function(handle, option, value) : CURLE_FAILED_INIT;
}

// curl_easy_getinfo; CURLE_FAILED_INIT when the library cannot be loaded.
template <typename Value>
CURLcode getinfo(CURL* handle, CURLINFO info, Value* value) {
  const GetinfoFunction function = loadedGetinfo();
  return function != nullptr ? function(handle, info, value) : CURLE_FAILED_INIT;
}

}  // namespace kalkulo::curl
