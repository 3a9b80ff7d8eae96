// The component loader: components are shared libraries named by a URL of the form
//   tavktp://localhost/NAME
// NAME is one file-name component of letters, digits, '_', '-' and '.' (no separator, not
// starting with '.'). The loader looks for NAME.dll (Windows) or libNAME.so (elsewhere) first
// in the folder that holds the platform layer itself, then in each folder of the environment
// variable TAVIRU_COMPONENT_PATH (';'-separated on Windows, ':' elsewhere), in order.
//
// A component library exports the two entry points of <taviru/component.h>.
#ifndef TAVIRU_LOADER_H
#define TAVIRU_LOADER_H

#include <taviru/export.h>
#include <taviru/types.h>

namespace nTAVIRU100 {

class iLib {
 public:
  // What libLoad is given: a record version (1), the component URL, flags (0, reserved).
  struct tParamLoad {
    u32 version;
    const char* url;
    u32 flags;
  };

  // Makes an object of the named class; null (and an error in the status) when the component
  // does not make that class. The two words are handed to the component as they are.
  virtual void* createObject(const char* className, u32 arg0, u32 arg1, tStatus* status) = 0;
  // Releases an object of createObject and sets *object to null.
  virtual void destroyObject(void** object, tStatus* status) = 0;

 protected:
  ~iLib() {}
};

// Loads the component named by record.url. Null, with kTavStatusInvalidUrl,
// kTavStatusComponentNotFound or kTavStatusComponentInvalid stored in the status (chaining
// rules), when it cannot. A negative status on entry loads nothing and answers null.
TAVIRU_API iLib* libLoad(const iLib::tParamLoad& record, tStatus* status);

// Releases a component of libLoad. Null is ignored.
TAVIRU_API void libUnload(iLib* lib, tStatus* status);

}  // namespace nTAVIRU100

#endif
