# gridwit-web on several hosts, one data folder on a GlusterFS volume, nginx
# in front, and hosts that die (tests/cluster/cluster_test.py); label
# cluster (make test-cluster). Skipped with a message (exit 77) where the
# machine allows no network namespaces or FUSE, or lacks GlusterFS or nginx.
if(TARGET gridwit-web AND TARGET gwdb AND TARGET gridwit-quiz)
  add_test(NAME cluster
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/cluster/cluster_test.py ${CMAKE_BINARY_DIR})
  set_tests_properties(cluster PROPERTIES LABELS cluster TIMEOUT 300 SKIP_RETURN_CODE 77 COST 90
                       ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")
endif()
