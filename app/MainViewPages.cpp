#include "app/MainViewPages.h"

// Each kind gets its creation function here once its page exists: an adapter class over the page
// that forwards the interface's calls, and a line in standard() that creates it.
MainViewPages MainViewPages::standard() {
    return MainViewPages();
}
