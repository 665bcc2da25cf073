# Small SAT libraries for the binding's tests, and where the tests find them.
set(sat_test_lib ${CMAKE_CURRENT_LIST_DIR}/sat_teste_lib.c)
add_library(sat-teste SHARED ${sat_test_lib})
add_library(sat-teste-sem-venda SHARED ${sat_test_lib})
target_compile_definitions(sat-teste-sem-venda PRIVATE SEM_ENVIAR_DADOS_VENDA)
add_library(sat-teste-sem-ultima SHARED ${sat_test_lib})
target_compile_definitions(sat-teste-sem-ultima PRIVATE SEM_ULTIMA_SESSAO)
foreach(lib sat-teste sat-teste-sem-venda sat-teste-sem-ultima)
  set_target_properties(${lib} PROPERTIES C_VISIBILITY_PRESET hidden)
endforeach()

target_compile_definitions(tarvik_integration_tests PRIVATE
  SAT_TESTE_LIB="$<TARGET_FILE:sat-teste>"
  SAT_TESTE_SEM_VENDA_LIB="$<TARGET_FILE:sat-teste-sem-venda>"
  SAT_TESTE_SEM_ULTIMA_LIB="$<TARGET_FILE:sat-teste-sem-ultima>")
add_dependencies(tarvik_integration_tests sat-teste sat-teste-sem-venda sat-teste-sem-ultima)
# The worker process that the fixtures' second driver starts.
target_compile_definitions(tarvik_integration_tests PRIVATE
  TARVIK_SAT_WORKER="$<TARGET_FILE:tarvik-sat-worker>")
add_dependencies(tarvik_integration_tests tarvik-sat-worker)
target_sources(tarvik_integration_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sat_fixture.cc ${CMAKE_CURRENT_LIST_DIR}/emulador_fixture.cc)

# The SAT emulator, loaded by path like a vendor library (also by the shared sale fixture).
foreach(target tarvik_integration_tests tarvik_testutil)
  target_compile_definitions(${target} PRIVATE SAT_EMULADOR_LIB="$<TARGET_FILE:sat-emulador>")
  add_dependencies(${target} sat-emulador)
endforeach()
