// Locks: recursive mutexes, so the archive layer may nest its lock. A Lock
// set up with LOCK_STATIC_INIT is usable without LockInit.
#include "platform/platform.h"

int LockInit(Lock* lock) {
  pthread_mutexattr_t attributes;
  if (pthread_mutexattr_init(&attributes) != 0) return -1;
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  int result = pthread_mutex_init(&lock->mutex, &attributes) == 0 ? 0 : -1;
  pthread_mutexattr_destroy(&attributes);
  return result;
}

void LockEnter(Lock* lock) {
  pthread_mutex_lock(&lock->mutex);
}
void LockLeave(Lock* lock) {
  pthread_mutex_unlock(&lock->mutex);
}
void LockDelete(Lock* lock) {
  pthread_mutex_destroy(&lock->mutex);
}
