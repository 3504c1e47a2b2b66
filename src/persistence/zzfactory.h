// The factory and the dynamic class query over the class indices.
#pragma once

// Constructs one object of class k by its operator new and registration constructor (over the
// pre-set address when one is set). A bad index reports D 27 and sets bit 0x20. The allocation
// mode is restored and the pre-set address is clear afterwards, on every path.
void ZZvSet(int k);
// The same, answering the new object (null on failure).
void* ZZconstruct(int k);
// The complete object of which object, seen as class k, is part; *out its actual class index.
// A bad index reports D 27, sets bit 0x20, leaves *out alone and answers object.
void* ZZtypeOf(void* object, int k, int* out);
