/*
 * Puts the threads, shared memory, mappings and CPU queries that the libraries ask of the platform
 * behind wrappers. A struck join has still joined the thread, so it leaves none running; a struck
 * unmapping leaves the mapping in place. The unit count and the back end have no failure to
 * inject, only an answer to replace.
 */
#include <mcnr/platform/nuko.h>
#include <mcnr/platform/syl.h>

#include "support/interpose.h"
#include "zsu/dispatch.h"

using zsu::zsu_get_backend;

// A struck call starts no thread and leaves `*thread` unwritten. Each name is pasted into
// `__real_` and `__wrap_` identifiers, which a qualified name could not be; hence the
// using-declaration for zsu_get_backend.
INTERPOSE_FALLIBLE(nuko_thread_create, int,
                   (nuko_thread_t * thread, const nuko_thread_attr_t* attr, void (*entry)(void*),
                    void* arg),
                   (thread, attr, entry, arg), NUKO_ENOTHREAD)
INTERPOSE_FALLIBLE(nuko_thread_get_priority, int, (nuko_thread_t thread), (thread), -1)
INTERPOSE_RELEASE(nuko_thread_join, int, (nuko_thread_t thread, int* status), (thread, status),
                  NUKO_EINVALID)
INTERPOSE(nuko_futex_wake, int, (void* address, int count), (address, count))
INTERPOSE_FALLIBLE(nuko_mem_pool_attach, int, (const char* name, nuko_mem_pool_t* pool),
                   (name, pool), NUKO_EINVALID)
INTERPOSE_FALLIBLE(nuko_mem_region_create, int,
                   (nuko_mem_region_t * region, size_t size, nuko_mem_pool_t pool,
                    const nuko_mem_region_attr_t* attr),
                   (region, size, pool, attr), NUKO_EMEM)
INTERPOSE_FALLIBLE(nuko_mem_region_attr_get, int,
                   (nuko_mem_region_t region, nuko_mem_region_attr_t* attr), (region, attr),
                   NUKO_EINVALID)
INTERPOSE(nuko_mem_region_delete, int, (nuko_mem_region_t region), (region))
INTERPOSE(nuko_mem_cache_clean, int,
          (nuko_addr_t address, size_t size, nuko_mem_cache_op_t op, nuko_mem_cache_type_t type),
          (address, size, op, type))
INTERPOSE(nuko_zsu_get_units, int, (), ())
INTERPOSE_FALLIBLE(SYL_mmap, void*,
                   (void* address, size_t size, int prot, int flags, int fd, long offset),
                   (address, size, prot, flags, fd, offset), SYL_MAP_FAILED)
INTERPOSE_FALLIBLE(SYL_munmap, int, (void* address, size_t size), (address, size), -1)
INTERPOSE(zsu_get_backend, zsu::Backend, (), ())
