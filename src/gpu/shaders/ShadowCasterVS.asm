// cbuffer GlobalConstantBuffer : register(b0) { float4x4 vm; float4x4 pm; };
// RWStructuredBuffer<float4x4> m : register(u0);
// float4 main(float3 Pos : POSITION, uint Instance : SV_INSTANCEID) : SV_POSITION {
//     float4 world = mul(float4(Pos, 1), m[Instance]);
//     return mul(mul(world, vm), pm);
// }
// Column-major matrices: element j of a row vector times M is the dot product with column j,
// which is what each 16-byte register (buffer row) holds.
vs_5_0
.input POSITION 0 v0 xyz float none
.input SV_INSTANCEID 0 v1 x uint instance_id
.output SV_POSITION 0 o0 xyzw float position
.rdef creator "Qorvane qrv-dxbc 1.0" flags 0x100
.binding m uav_rwstructured u0 return=mixed dimension=buffer samples=64
.binding GlobalConstantBuffer cbuffer b0
.cbuffer GlobalConstantBuffer size=128
.variable vm offset=0 size=64 type=float4x4
.variable pm offset=64 size=64 type=float4x4
.cbuffer m size=64 type=resource_bind_info
.variable $Element offset=0 size=64 type=float4x4
.sfi0 0x4
.stat
dcl_globalFlags refactoringAllowed
dcl_constantbuffer cb0[8], immediateIndexed
dcl_uav_structured u0, 64
dcl_input v0.xyz
dcl_input_sgv v1.x, instance_id
dcl_output_siv o0.xyzw, position
dcl_temps 5
ld_structured_indexable(structured_buffer, stride=64)(mixed,mixed,mixed,mixed) r0.xyzw, v1.x, l(0), u0.xyzw
ld_structured_indexable(structured_buffer, stride=64)(mixed,mixed,mixed,mixed) r1.xyzw, v1.x, l(16), u0.xyzw
ld_structured_indexable(structured_buffer, stride=64)(mixed,mixed,mixed,mixed) r2.xyzw, v1.x, l(32), u0.xyzw
ld_structured_indexable(structured_buffer, stride=64)(mixed,mixed,mixed,mixed) r3.xyzw, v1.x, l(48), u0.xyzw
mov r4.xyz, v0.xyzx
mov r4.w, l(1.0)
dp4 r0.x, r4.xyzw, r0.xyzw
dp4 r0.y, r4.xyzw, r1.xyzw
dp4 r0.z, r4.xyzw, r2.xyzw
dp4 r0.w, r4.xyzw, r3.xyzw
dp4 r1.x, r0.xyzw, cb0[0].xyzw
dp4 r1.y, r0.xyzw, cb0[1].xyzw
dp4 r1.z, r0.xyzw, cb0[2].xyzw
dp4 r1.w, r0.xyzw, cb0[3].xyzw
dp4 o0.x, r1.xyzw, cb0[4].xyzw
dp4 o0.y, r1.xyzw, cb0[5].xyzw
dp4 o0.z, r1.xyzw, cb0[6].xyzw
dp4 o0.w, r1.xyzw, cb0[7].xyzw
ret
