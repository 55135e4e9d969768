# The web server from outside, on the real binary: many pages playing at
# once, and bad input. Driven by Debian's /usr/bin/python3 with
# python3-websockets; label web_server (ctest -L web_server).
if(TARGET gridwit-web AND TARGET gwdb)
  set(web_server_env "PYTHONDONTWRITEBYTECODE=1")
  # 64 pages at once (a few seconds even on a busy 2-core machine); the
  # benchmark (bench/web_load.py) times the same load.
  add_test(NAME web_server_load
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/web/load_test.py ${CMAKE_BINARY_DIR} 64)
  # 200 pages whose games end at once: every game's class results kept.
  add_test(NAME web_server_results_at_once
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/web/load_test.py ${CMAKE_BINARY_DIR} 200)
  add_test(NAME web_server_bad_input
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/web/bad_input_test.py ${CMAKE_BINARY_DIR})
  # Many games on one data folder: no game undoes another's progress.
  add_test(NAME web_server_shared_folder
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/web/shared_folder_test.py ${CMAKE_BINARY_DIR})
  # The Host checks, the close handshake, the shares of each client
  # address and forwarded headers, with clients on 127.0.0.2, 127.0.0.3 ...
  add_test(NAME web_server_serving
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/web/serving_test.py ${CMAKE_BINARY_DIR})
  # Attacks from 100 addresses (127.0.0.2-.101) while players from
  # 127.0.0.200-.250 play: endless bodies, games nobody plays, slow heads;
  # one IPv6 /64 in a network namespace of its own (skipped without root).
  add_test(NAME web_server_hostile_load
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/web/hostile_load_test.py ${CMAKE_BINARY_DIR})
  # The game starter killed and replaced while games play; the workshop's
  # key and sessions in no game's memory.
  add_test(NAME web_server_processes
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/web/processes_test.py ${CMAKE_BINARY_DIR})
  # Behind Debian's nginx with TLS (skipped with a message without nginx).
  add_test(NAME web_server_proxy
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/web/proxy_test.py ${CMAKE_BINARY_DIR})
  # strace on the quiz tool and the workshop: every rename that commits is
  # followed by an fsync of its folder.
  add_test(NAME web_server_durable_renames
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/web/durable_renames_test.py)
  set_tests_properties(web_server_durable_renames PROPERTIES LABELS web_server TIMEOUT 600
                       ENVIRONMENT "${web_server_env};GRIDWIT_BINARY_DIR=${CMAKE_BINARY_DIR}")
  set_tests_properties(web_server_load web_server_results_at_once web_server_bad_input web_server_shared_folder web_server_serving
                       web_server_processes web_server_proxy web_server_hostile_load PROPERTIES
                       LABELS web_server TIMEOUT 600 ENVIRONMENT "${web_server_env}")
endif()
