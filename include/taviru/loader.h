/// @file
/// The component loader: components are shared libraries named by a URL of the form
///
///     tavktp://localhost/NAME
///
/// NAME is one file-name component of letters, digits, '_', '-' and '.' (no separator, not
/// starting with '.'). The loader looks for NAME.dll (Windows) or libNAME.so (elsewhere) first
/// in the folder that holds the platform layer itself, then in each folder of the environment
/// variable TAVIRU_COMPONENT_PATH (';'-separated on Windows, ':' elsewhere), in order.
///
/// A component library exports the two entry points of `taviru/component.h`.
#ifndef TAVIRU_LOADER_H
#define TAVIRU_LOADER_H

#include <taviru/export.h>
#include <taviru/types.h>

namespace nTAVIRU100 {

/// A loaded component, from libLoad(); released with libUnload(), never deleted.
/// @code
/// nTAVIRU100::tStatus status = 0;
/// const nTAVIRU100::iLib::tParamLoad record = {1, "tavktp://localhost/zorakk", 0};
/// nTAVIRU100::iLib* lib = nTAVIRU100::libLoad(record, &status);
/// if (lib != nullptr) {
///   void* socket = lib->createObject("nZORAK::Socket", 0, 0, &status);
///   // ... use it ...
///   lib->destroyObject(&socket, &status);
///   nTAVIRU100::libUnload(lib, &status);
/// }
/// @endcode
class iLib {
 public:
  /// What libLoad is given: a record version (1), the component URL, flags (0, reserved).
  struct tParamLoad {
    u32 version;      ///< The record's version: 1 (not checked).
    const char* url;  ///< The component's URL, "tavktp://localhost/NAME".
    u32 flags;        ///< 0; reserved (not checked).
  };

  /// Makes an object of the named class; null (and an error in the status) when the component
  /// does not make that class. The two words are handed to the component as they are. A
  /// negative status on entry makes nothing and answers null.
  virtual void* createObject(const char* className, u32 arg0, u32 arg1, tStatus* status) = 0;
  /// Releases an object of createObject and sets *object to null. A null object pointer or
  /// object is ignored; the status is not used.
  virtual void destroyObject(void** object, tStatus* status) = 0;

 protected:
  ~iLib() {}
};

/// Loads the component named by record.url. Null, with kTavStatusInvalidUrl,
/// kTavStatusComponentNotFound or kTavStatusComponentInvalid stored in the status (chaining
/// rules), when it cannot; kTavStatusOutOfMemory when there is no memory for the component's
/// record. A negative status on entry loads nothing and answers null. The host of the URL is
/// "localhost" (any case) or empty, and NAME has 1 to 64 characters.
///
/// Statuses: kTavStatusInvalidUrl (not such a URL, or NAME outside the rule),
/// kTavStatusComponentNotFound (no library of that name in any folder),
/// kTavStatusComponentInvalid (the library lacks the two entry points).
TAVIRU_API iLib* libLoad(const iLib::tParamLoad& record, tStatus* status);

/// Releases a component of libLoad. Null is ignored; the status is not used.
TAVIRU_API void libUnload(iLib* lib, tStatus* status);

}  // namespace nTAVIRU100

#endif
