#pragma once
// Watches the heap blocks the program releases while armed, for a test that no copy of a secret is
// released unwiped. The test program replaces operator new and delete for this.

#include <initializer_list>
#include <string_view>

namespace released_memory {

// Starts watching for these texts in every block released from now on.
void arm(std::initializer_list<std::string_view> secrets);
// Stops watching; answers how many released blocks held one of the texts.
int disarm();

}  // namespace released_memory
