#include "render/DisplayList.h"

#include <cstdlib>

void DestroyDisplayLists(DisplayListArray* lists) {
    for (int32_t i = 0; i < lists->capacity; ++i) {
        std::free(lists->data[i].vertices);
        std::free(lists->data[i].indices);
    }
    std::free(lists->data);
    lists->data = nullptr;
    lists->count = 0;
    lists->capacity = 0;
}
